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
  document.writeln "<h2>Functional Group " & Esc(grp.Group) & " " & Esc(grp.Control) & "</h2>"
  document.writeln "<table>"
  HeaderRow "Functional Identifier", "grp-group", grp.Group
  HeaderRow "Sender", "", grp.Sender
  HeaderRow "Receiver", "", grp.Receiver
  HeaderRow "Control Number", "grp-control", grp.Control
  HeaderRow "Date", "grp-date", grp.Date
  HeaderRow "Time", "grp-time", grp.Time
  HeaderRow "Version", "grp-version", grp.Version
  HeaderRow "Responsible Agency", "grp-agency", grp.Agency
  document.writeln "</table>"
  TransactionList grp
End Sub

Sub On_ST(seg)
  OpenTransaction "Transaction Set " & Esc(seg.Code(1)) & " (" & seg.Data(1) & ") " & seg.Data(2), seg
End Sub

Sub On_SE(seg)
  CloseTransaction seg
End Sub

