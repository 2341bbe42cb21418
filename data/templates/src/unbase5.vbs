' Tarnwell rendering template: EDIFACT Interchange.
' The renderer calls the event procedures below while it walks the selected interchanges,
' groups and transactions; everything the page holds is written here through "document".
' Segment values arrive HTML-escaped (web addresses as links); titles, code descriptions and
' the envelope's values do not, so they pass through Esc.
Option Explicit

Const kPageTitle = "EDIFACT Interchange"

Sub On_Print_Envelope(env)
  document.writeln "<h2>Interchange " & Esc(env.Control) & "</h2>"
  document.writeln "<table>"
  HeaderRow "Sender", "env-sender", env.Sender
  HeaderRow "Recipient", "env-receiver", env.Receiver
  HeaderRow "Control Reference", "env-control", env.Control
  HeaderRow "Date", "env-date", env.Date
  HeaderRow "Time", "env-time", env.Time
  HeaderRow "Syntax Version", "env-version", env.Version
  HeaderRow "Test", "env-test", YesNo(env.TestIndicator)
  HeaderRow "Acknowledgement Requested", "env-ack", YesNo(env.Acknowledgement)
  document.writeln "</table>"
  GroupList env, "Group"
End Sub

Sub On_Print_Group(grp)
  If IsPlaceHolder(grp) Then
    document.writeln "<h2>Group (place-holder)</h2>"
    document.writeln "<p>The messages stand outside a functional group header (UNG).</p>"
  Else
    document.writeln "<h2>Group " & Esc(grp.Group) & " " & Esc(grp.Control) & "</h2>"
  End If
  document.writeln "<table>"
  HeaderRow "Message Group Identification", "grp-group", HeldValue(grp, grp.Group)
  HeaderRow "Sender", "", HeldValue(grp, grp.Sender)
  HeaderRow "Recipient", "", HeldValue(grp, grp.Receiver)
  HeaderRow "Control Reference", "grp-control", HeldValue(grp, grp.Control)
  HeaderRow "Date", "grp-date", HeldValue(grp, grp.Date)
  HeaderRow "Time", "grp-time", HeldValue(grp, grp.Time)
  HeaderRow "Version", "grp-version", grp.Version
  HeaderRow "Controlling Agency", "grp-agency", HeldValue(grp, grp.Agency)
  document.writeln "</table>"
  TransactionList grp
End Sub

Sub On_UNH(seg)
  OpenTransaction "Message " & seg.SubElementData(2, 1) & " " & seg.Data(1), seg
End Sub

Sub On_UNT(seg)
  CloseTransaction seg
End Sub

