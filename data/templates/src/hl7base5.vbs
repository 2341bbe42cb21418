' Tarnwell rendering template: HL7 Messages.
' The renderer calls the event procedures below while it walks the selected interchanges,
' groups and transactions; everything the page holds is written here through "document".
' Segment values arrive HTML-escaped (web addresses as links); titles, code descriptions and
' the envelope's values do not, so they pass through Esc.
Option Explicit

Const kPageTitle = "HL7 Messages"

Sub On_Print_Envelope(env)
  document.writeln "<h2>File " & Esc(env.Control) & "</h2>"
  document.writeln "<table>"
  HeaderRow "Sending Application", "env-sender", env.Sender
  HeaderRow "Receiving Application", "env-receiver", env.Receiver
  HeaderRow "Control Id", "env-control", env.Control
  HeaderRow "Date", "env-date", env.Date
  HeaderRow "Time", "env-time", env.Time
  HeaderRow "Version", "env-version", env.Version
  document.writeln "</table>"
  GroupList env, "Batch"
End Sub

Sub On_Print_Group(grp)
  document.writeln "<h2>Batch " & Esc(grp.Control) & "</h2>"
  document.writeln "<table>"
  HeaderRow "Sending Application", "", grp.Sender
  HeaderRow "Receiving Application", "", grp.Receiver
  HeaderRow "Control Id", "grp-control", grp.Control
  HeaderRow "Date", "grp-date", grp.Date
  HeaderRow "Time", "grp-time", grp.Time
  HeaderRow "Version", "grp-version", grp.Version
  document.writeln "</table>"
  TransactionList grp
End Sub

Sub On_MSH(seg)
  OpenTransaction "Message " & seg.SubElementData(9, 1) & " " & seg.SubElementData(9, 2) & " " & seg.Data(10), seg
End Sub

