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
  If IsPlaceHolder(grp) Then
    document.writeln "<h2>File (place-holder)</h2>"
    document.writeln "<p>The messages stand outside a batch header (BAT).</p>"
  Else
    document.writeln "<h2>File " & Esc(grp.Group) & " " & Esc(grp.Control) & "</h2>"
  End If
  document.writeln "<table>"
  HeaderRow "File Type", "grp-group", HeldValue(grp, grp.Group)
  HeaderRow "Control", "grp-control", HeldValue(grp, grp.Control)
  HeaderRow "Version", "grp-version", grp.Version
  document.writeln "</table>"
  TransactionList grp
End Sub

' The title of a message of the files the dictionary describes; empty for any other.
Function MessageTitle(messageType)
  Select Case messageType
    Case "ORDHDR": MessageTitle = "Order File Header"
    Case "ORDERS": MessageTitle = "Order"
    Case "ORDTLR": MessageTitle = "Order File Trailer"
    Case "INVFIL": MessageTitle = "Invoice File Header"
    Case "INVOIC": MessageTitle = "Invoice"
    Case "VATTLR": MessageTitle = "VAT Trailer"
    Case "INVTLR": MessageTitle = "Invoice File Trailer"
    Case "DELHDR": MessageTitle = "Delivery Notification File Header"
    Case "DELIVR": MessageTitle = "Delivery Notification"
    Case "DELTLR": MessageTitle = "Delivery Notification File Trailer"
    Case "CREHDR": MessageTitle = "Credit Note File Header"
    Case "CREDIT": MessageTitle = "Credit Note"
    Case "CRETLR": MessageTitle = "Credit Note File Trailer"
    Case "PRIHDR": MessageTitle = "Price Information File Header"
    Case "PRIINF": MessageTitle = "Price Information"
    Case "PRITLR": MessageTitle = "Price Information File Trailer"
    Case Else: MessageTitle = ""
  End Select
End Function

' A message opens with its title and type ("Message Order (ORDERS) 2"), as an X12 set does; a
' message type without a title shows its type alone.
Sub On_MHD(seg)
  Dim messageType, title
  messageType = seg.SubElementData(2, 1)
  title = MessageTitle(messageType)
  If title = "" Then
    OpenTransaction "Message " & messageType & " " & seg.Data(1), seg
  Else
    OpenTransaction "Message " & Esc(title) & " (" & messageType & ") " & seg.Data(1), seg
  End If
End Sub

Sub On_MTR(seg)
  CloseTransaction seg
End Sub

