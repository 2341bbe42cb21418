' The part every template shares: page, header tables, segments, errors.
' It follows the standard's own part, which sets kPageTitle.

Dim gLogo, gColor, gExpand, gOpenSet

Function Esc(text)
  Dim t
  If IsNull(text) Or IsEmpty(text) Then
    Esc = ""
    Exit Function
  End If
  t = CStr(text)
  t = Replace(t, "&", "&amp;")
  t = Replace(t, "<", "&lt;")
  t = Replace(t, ">", "&gt;")
  Esc = Replace(t, """", "&quot;")
End Function

' One row of a header table: a caption that links to its property, and the value.
Sub HeaderRow(caption, link, value)
  If link = "" Then
    document.writeln "<tr><th>" & caption & "</th><td>" & Esc(value) & "</td></tr>"
  Else
    document.writeln "<tr><th><a href=""app:" & link & """>" & caption & "</a></th><td>" & Esc(value) & "</td></tr>"
  End If
End Sub

' A place-holder stands for a header the file does not have (messages without a file or batch
' header, transactions without a group): its header values are the program's own defaults, not
' the file's, so they are not shown as if read from it.
Function IsPlaceHolder(obj)
  IsPlaceHolder = (obj.Visible = "false")
End Function

' A header value as the file holds it: empty for a place-holder.
Function HeldValue(obj, value)
  If IsPlaceHolder(obj) Then
    HeldValue = ""
  Else
    HeldValue = value
  End If
End Function

Function YesNo(flag)
  If flag Then
    YesNo = "Yes"
  Else
    YesNo = "No"
  End If
End Function

Sub On_Set_Display(logo, color)
  gLogo = logo
  gColor = color
End Sub

Sub On_Begin_Form(autoExpand, expand)
  gExpand = expand
  gOpenSet = False
  document.writeln "<!DOCTYPE html PUBLIC ""-//W3C//DTD HTML 4.01//EN"" ""http://www.w3.org/TR/html4/strict.dtd"">"
  document.writeln "<html><head>"
  document.writeln "<meta http-equiv=""Content-Type"" content=""text/html; charset=iso-8859-1"">"
  document.writeln "<title>" & kPageTitle & "</title>"
End Sub

Sub On_Print_StyleSheet()
  document.writeln "<style type=""text/css"">"
  document.writeln "body { font-family: sans-serif; font-size: 10pt; color: #202020; background: #FFFFFF; }"
  document.writeln "h1 { font-size: 14pt; margin: 0 0 6px 0; }"
  document.writeln "h2 { font-size: 12pt; margin: 14px 0 4px 0; border-bottom: 1px solid #A0A0A0; }"
  document.writeln "table { border-collapse: collapse; margin: 2px 0 8px 0; }"
  document.writeln "th, td { border: 1px solid #C8C8C8; padding: 2px 6px; text-align: left; vertical-align: top; font-size: 9pt; }"
  document.writeln "th { background: #EEEEF4; font-weight: normal; }"
  document.writeln "table.seg { width: 96%; table-layout: fixed; }"
  document.writeln "table.seg caption { text-align: left; font-weight: bold; padding: 4px 0 2px 0; }"
  ' The columns of a segment's table: reference, title, value, the code's description.
  document.writeln "table.seg td:nth-child(1) { width: 5em; font-family: monospace; }"
  document.writeln "table.seg td:nth-child(2) { width: 35%; }"
  document.writeln "table.seg td:nth-child(3) { width: 30%; word-wrap: break-word; }"
  document.writeln "table.seg td:nth-child(4) { color: #404080; }"
  document.writeln "span.tag { font-family: monospace; background: #E0E0E0; padding: 0 3px; }"
  document.writeln "div.loop { border-left: 2px solid #D0D0E8; padding-left: 8px; }"
  document.writeln "table.error { border: 2px solid #C00000; }"
  document.writeln "ul.error, div.error { color: #C00000; margin: 0 0 6px 0; }"
  document.writeln "div.banner { padding: 6px; margin-bottom: 8px; }"
  document.writeln "p.footer { font-size: 8pt; color: #808080; }"
  ' A segment stands in a box of its own that keeps its table's and findings' spacing, so the
  ' browser need not lay out the boxes off the screen until they are scrolled to.
  document.writeln "div.segment { margin: 2px 0 8px 0; }"
  document.writeln "div.segment.with-errors { margin-bottom: 6px; }"
  document.writeln "div.segment table.seg { margin: 0; }"
  document.writeln "div.segment ul.error { margin: 8px 0 0 0; }"
  document.writeln "@media screen { div.segment { content-visibility: auto; contain-intrinsic-size: auto 100px; } }"
  document.writeln "@media print { body { margin-left: 30px; } table.seg { page-break-inside: avoid; } }"
  document.writeln "</style>"
End Sub

Sub On_Print_Body()
  document.writeln "</head><body>"
  document.write "<div class=""banner"" style=""background: " & Esc(gColor) & """>"
  If gLogo <> "" Then document.write "<img src=""" & gLogo & """ alt=""Partner logo"" height=""40""> "
  document.writeln "<h1>" & kPageTitle & "</h1></div>"
End Sub

Sub On_End_Body()
  If gOpenSet Then document.writeln "</div>"
  gOpenSet = False
  document.writeln "</body>"
End Sub

Sub On_End_Form()
  document.writeln "</html>"
End Sub

' The groups of an interchange, each a link that selects it.
Sub GroupList(env, caption)
  Dim g, n
  If env.Groups.Count = 0 Then Exit Sub
  document.writeln "<table><tr><th>" & caption & "</th><th>Control</th><th>Sender</th><th>Receiver</th><th>Transactions</th></tr>"
  n = 0
  For Each g In env.Groups
    n = n + 1
    document.writeln "<tr><td><a href=""app:env-grp:id=" & n & """>" & n & " " & Esc(g.Group) & "</a></td><td>" & _
      Esc(HeldValue(g, g.Control)) & "</td><td>" & Esc(g.Sender) & "</td><td>" & Esc(g.Receiver) & "</td><td>" & g.Transactions.Count & "</td></tr>"
  Next
  document.writeln "</table>"
End Sub

' The transactions of a group, each a link that selects it.
Sub TransactionList(grp)
  Dim t, n
  If grp.Transactions.Count = 0 Then Exit Sub
  document.writeln "<table><tr><th>Transaction</th><th>Control</th><th>Segments</th></tr>"
  n = 0
  For Each t In grp.Transactions
    n = n + 1
    document.writeln "<tr><td><a href=""app:grp-trans:id=" & n & """>" & n & " " & Esc(t.Type) & "</a></td><td>" & _
      Esc(t.Control) & "</td><td>" & t.Segments.Count & "</td></tr>"
  Next
  document.writeln "</table>"
End Sub

' The messages the checks attached to an object, as a red list.
Sub ErrorList(obj)
  Dim lines, i
  If obj.ErrorCount = 0 Then Exit Sub
  lines = Split(obj.Errors, vbLf)
  document.write "<ul class=""error"">"
  For i = 0 To UBound(lines)
    If lines(i) <> "" Then document.write "<li>" & Esc(lines(i)) & "</li>"
  Next
  document.writeln "</ul>"
End Sub

' The loop depth of a segment: the parts of its row path between the area and the tag.
Function LoopDepth(seg)
  Dim key
  key = seg.LongName
  If key = "" Then
    LoopDepth = 0
  Else
    LoopDepth = UBound(Split(key, ".")) - 1
    If LoopDepth < 0 Then LoopDepth = 0
  End If
End Function

' One value row: reference (escaped already), title, value, and the code's description when it
' has one. A segment's box stands on one line of the page: the browser keeps no text between
' its rows.
Sub ValueRow(ref, title, value, code, coded)
  document.write "<tr><td>" & ref & "</td><td>" & Esc(title) & "</td><td>" & value & "</td>"
  If coded And code <> "" Then
    document.write "<td>" & Esc(code) & "</td></tr>"
  Else
    document.write "<td></td></tr>"
  End If
End Sub

' Every value of a segment: elements, their repeats, components and sub-components. Each value
' is read once; the tag is escaped once for all the segment's references.
Sub SegmentRows(seg)
  Dim e, r, c, s, comps, subs, reps, ref, base, typ, tag, value
  tag = Esc(seg.Type)
  For e = 1 To seg.Count
    If e < 10 Then
      base = tag & "0" & e
    Else
      base = tag & e
    End If
    reps = seg.RepeatCount(e)
    For r = 1 To reps
      ref = base
      If reps > 1 Then ref = ref & " [" & r & "]"
      comps = seg.SubElementCount(e)
      If r > 1 Then comps = CountComponents(seg, e, r)
      If comps <= 1 And seg.SubSubElementCount(e, 1) <= 1 Then
        value = seg.RepeatData(e, r)
        If value <> "" Then
          typ = seg.ElementType(e)
          ValueRow ref, seg.ElementTitle(e), value, seg.RepeatCode(e, r), typ = "I" Or typ = "ID"
        End If
      Else
        For c = 1 To comps
          subs = seg.SubSubElementCount(e, c)
          If subs <= 1 Then
            value = seg.SubRepeatData(e, c, r)
            If value <> "" Then
              ValueRow ref & "-" & c, seg.SubElementTitle(e, c), value, seg.SubRepeatCode(e, c, r), seg.SubElementType(e, c) = "I"
            End If
          Else
            For s = 1 To subs
              value = seg.SubSubRepeatData(e, c, s, r)
              If value <> "" Then
                ValueRow ref & "-" & c & "." & s, seg.SubSubElementTitle(e, c, s), value, seg.SubSubRepeatCode(e, c, s, r), False
              End If
            Next
          End If
        Next
      End If
    Next
  Next
End Sub

' The components of a later repeat: counted by reading until they run out.
Function CountComponents(seg, e, r)
  Dim c
  c = seg.SubElementCount(e)
  Do While seg.SubRepeatData(e, c + 1, r) <> ""
    c = c + 1
  Loop
  CountComponents = c
End Function

' Every segment: its tag and title over a table of its values, with its findings below, in one
' box; a segment in a loop is indented by its depth, the box drawn with the loop's line.
Sub On_Default(seg)
  Dim depth, cls, box
  depth = LoopDepth(seg)
  cls = "seg"
  box = "segment"
  If seg.ErrorCount > 0 Then
    cls = "seg error"
    box = "segment with-errors"
  End If
  If depth > 0 Then
    document.write "<div class=""" & box & " loop"" style=""margin-left: " & (depth * 18) & "px"">"
  Else
    document.write "<div class=""" & box & """>"
  End If
  document.write "<table class=""" & cls & """><caption><span class=""tag"">" & Esc(seg.Type) & "</span> " & Esc(seg.Title) & "</caption>"
  SegmentRows seg
  document.write "</table>"
  ErrorList seg
  document.writeln "</div>"
End Sub

' A transaction opens with its header segment and closes after its trailer.
Sub OpenTransaction(title, seg)
  If gOpenSet Then document.writeln "</div>"
  document.writeln "<div class=""txn""><h2>" & title & "</h2>"
  gOpenSet = True
  On_Default seg
End Sub

Sub CloseTransaction(seg)
  On_Default seg
  If gOpenSet Then document.writeln "</div>"
  gOpenSet = False
End Sub
