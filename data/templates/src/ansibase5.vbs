' Tarnwell rendering template: X12 Interchange.
' The renderer calls the event procedures below while it walks the selected interchanges,
' groups and transactions; everything the page holds is written here through "document".
' Segment values arrive HTML-escaped (web addresses as links); titles, code descriptions and
' the envelope's values do not, so they pass through Esc.
Option Explicit

Const kPageTitle = "X12 Interchange"

Sub On_Print_Envelope(env)
  document.writeln "<h2>Interchange " & Esc(env.Control) & "</h2>"
  document.writeln "<table>"
  HeaderRow "Authorization", "env-auth", env.Authorization
  HeaderRow "Security Information", "env-security", env.SecurityInformation
  HeaderRow "Sender", "env-sender", env.Sender
  HeaderRow "Receiver", "env-receiver", env.Receiver
  HeaderRow "Control Number", "env-control", env.Control
  HeaderRow "Date", "env-date", env.Date
  HeaderRow "Time", "env-time", env.Time
  HeaderRow "Version", "env-version", env.Version
  HeaderRow "Test", "env-test", YesNo(env.TestIndicator)
  HeaderRow "Acknowledgement Requested", "env-ack", YesNo(env.Acknowledgement)
  document.writeln "</table>"
  GroupList env, "Functional Group"
End Sub

Sub On_Print_TA1(control, ackDate, ackTime, code, note)
  document.writeln "<table><caption>Interchange Acknowledgment</caption>"
  HeaderRow "Control Number", "", control
  HeaderRow "Date", "", ackDate
  HeaderRow "Time", "", ackTime
  HeaderRow "Acknowledgment Code", "", code
  HeaderRow "Note Code", "", note
  document.writeln "</table>"
End Sub

Sub On_Print_Group(grp)
  If IsPlaceHolder(grp) Then
    document.writeln "<h2>Functional Group (place-holder)</h2>"
    document.writeln "<p>The transactions stand outside a functional group header (GS).</p>"
  Else
    document.writeln "<h2>Functional Group " & Esc(grp.Group) & " " & Esc(grp.Control) & "</h2>"
  End If
  document.writeln "<table>"
  HeaderRow "Functional Identifier", "grp-group", HeldValue(grp, grp.Group)
  HeaderRow "Sender", "", HeldValue(grp, grp.Sender)
  HeaderRow "Receiver", "", HeldValue(grp, grp.Receiver)
  HeaderRow "Control Number", "grp-control", HeldValue(grp, grp.Control)
  HeaderRow "Date", "grp-date", HeldValue(grp, grp.Date)
  HeaderRow "Time", "grp-time", HeldValue(grp, grp.Time)
  HeaderRow "Version", "grp-version", grp.Version
  HeaderRow "Responsible Agency", "grp-agency", HeldValue(grp, grp.Agency)
  document.writeln "</table>"
  TransactionList grp
End Sub

Sub On_ST(seg)
  OpenTransaction "Transaction Set " & Esc(seg.Code(1)) & " (" & seg.Data(1) & ") " & seg.Data(2), seg
End Sub

Sub On_SE(seg)
  CloseTransaction seg
End Sub

