' Tarnwell rendering template: HL7 Messages.
' The renderer calls the event procedures below while it walks the selected interchanges,
' groups and transactions; everything the page holds is written here through "document".
' Segment values arrive HTML-escaped (web addresses as links); titles, code descriptions and
' the envelope's values do not, so they pass through Esc.
Option Explicit

Const kPageTitle = "HL7 Messages"

Sub On_Print_Envelope(env)
  If IsPlaceHolder(env) Then
    document.writeln "<h2>File (place-holder)</h2>"
    document.writeln "<p>The file has no file header (FHS).</p>"
  Else
    document.writeln "<h2>File " & Esc(env.Control) & "</h2>"
  End If
  document.writeln "<table>"
  HeaderRow "Sending Application", "env-sender", HeldValue(env, env.Sender)
  HeaderRow "Receiving Application", "env-receiver", HeldValue(env, env.Receiver)
  HeaderRow "Control Id", "env-control", HeldValue(env, env.Control)
  HeaderRow "Date", "env-date", HeldValue(env, env.Date)
  HeaderRow "Time", "env-time", HeldValue(env, env.Time)
  HeaderRow "Version", "env-version", FileVersion(env)
  document.writeln "</table>"
  GroupList env, "Batch"
End Sub

' A file without a header has the version of its messages (their MSH-12, which its first
' batch holds).
Function FileVersion(env)
  Dim g
  FileVersion = HeldValue(env, env.Version)
  If Not IsPlaceHolder(env) Then Exit Function
  For Each g In env.Groups
    FileVersion = g.Version
    Exit Function
  Next
End Function

Sub On_Print_Group(grp)
  If IsPlaceHolder(grp) Then
    document.writeln "<h2>Batch (place-holder)</h2>"
    document.writeln "<p>The messages stand outside a batch header (BHS).</p>"
  Else
    document.writeln "<h2>Batch " & Esc(grp.Control) & "</h2>"
  End If
  document.writeln "<table>"
  HeaderRow "Sending Application", "", HeldValue(grp, grp.Sender)
  HeaderRow "Receiving Application", "", HeldValue(grp, grp.Receiver)
  HeaderRow "Control Id", "grp-control", HeldValue(grp, grp.Control)
  HeaderRow "Date", "grp-date", HeldValue(grp, grp.Date)
  HeaderRow "Time", "grp-time", HeldValue(grp, grp.Time)
  HeaderRow "Version", "grp-version", grp.Version
  document.writeln "</table>"
  TransactionList grp
End Sub

Sub On_MSH(seg)
  OpenTransaction "Message " & seg.SubElementData(9, 1) & " " & seg.SubElementData(9, 2) & " " & seg.Data(10), seg
End Sub

