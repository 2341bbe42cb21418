' Tarnwell rendering template: TRADACOMS Transmission.
' The renderer calls the event procedures below while it walks the selected interchanges,
' groups and transactions; everything the page holds is written here through "document".
' Segment values arrive HTML-escaped (web addresses as links); titles, code descriptions and
' the envelope's values do not, so they pass through Esc.
Option Explicit

Const kPageTitle = "TRADACOMS Transmission"

Sub On_Print_Envelope(env)
  document.writeln "<h2>Transmission " & Esc(env.Control) & "</h2>"
  document.writeln "<table>"
  HeaderRow "Sender", "env-sender", env.Sender
  HeaderRow "Receiver", "env-receiver", env.Receiver
  HeaderRow "Transmission Reference", "env-control", env.Control
  HeaderRow "Date", "env-date", env.Date
  HeaderRow "Time", "env-time", env.Time
  HeaderRow "Version", "env-version", env.Version
  document.writeln "</table>"
  GroupList env, "File"
End Sub

Sub On_Print_Group(grp)
  document.writeln "<h2>File " & Esc(grp.Group) & " " & Esc(grp.Control) & "</h2>"
  document.writeln "<table>"
  HeaderRow "File Type", "grp-group", grp.Group
  HeaderRow "Control", "grp-control", grp.Control
  HeaderRow "Version", "grp-version", grp.Version
  document.writeln "</table>"
  TransactionList grp
End Sub

Sub On_MHD(seg)
  OpenTransaction "Message " & seg.SubElementData(2, 1) & " " & seg.Data(1), seg
End Sub

Sub On_MTR(seg)
  CloseTransaction seg
End Sub

