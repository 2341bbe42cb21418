#!/usr/bin/python3
"""Turns the user guide (a small subset of Markdown) into one HTML page.

Handles what the guide uses: headings, paragraphs, bullet and numbered lists, code blocks
(indented by four blanks or fenced), tables, pictures (`![text](file.png)`, a file beside the
page), and inline `code`, **bold** and *emphasis*.

    md2html.py IN.md OUT.html
"""
import html
import re
import sys


def inline(text):
    parts = re.split(r"(`[^`]*`)", text)
    out = []
    for part in parts:
        if part.startswith("`") and part.endswith("`") and len(part) > 1:
            out.append("<code>" + html.escape(part[1:-1]) + "</code>")
            continue
        part = html.escape(part)
        part = re.sub(r"!\[([^\]]*)\]\(([\w.-]+)\)", r'<img src="\2" alt="\1">', part)
        part = re.sub(r"\*\*(.+?)\*\*", r"<strong>\1</strong>", part)
        part = re.sub(r"(?<!\*)\*(?!\s)(.+?)\*", r"<em>\1</em>", part)
        out.append(part)
    return "".join(out)


def convert(lines):
    out = []
    para = []
    list_kind = None
    i = 0

    def flush_para():
        if para:
            out.append("<p>" + inline(" ".join(para)) + "</p>")
            para.clear()

    def close_list():
        nonlocal list_kind
        if list_kind:
            out.append("</%s>" % list_kind)
            list_kind = None

    while i < len(lines):
        line = lines[i].rstrip("\n")
        if line.startswith("```"):
            flush_para()
            close_list()
            block = []
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                block.append(lines[i].rstrip("\n"))
                i += 1
            out.append("<pre>" + html.escape("\n".join(block)) + "</pre>")
            i += 1
            continue
        if line.startswith("    ") and not para and not list_kind:
            block = []
            while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
                block.append(lines[i].rstrip("\n")[4:])
                i += 1
            while block and not block[-1].strip():
                block.pop()
            out.append("<pre>" + html.escape("\n".join(block)) + "</pre>")
            continue
        heading = re.match(r"(#{1,6}) (.*)", line)
        if heading:
            flush_para()
            close_list()
            level = len(heading.group(1))
            out.append("<h%d>%s</h%d>" % (level, inline(heading.group(2)), level))
        elif line.startswith("|"):
            flush_para()
            close_list()
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append([c.strip() for c in lines[i].strip().strip("|").split("|")])
                i += 1
            out.append("<table>")
            for n, row in enumerate(rows):
                if n == 1 and all(re.fullmatch(r":?-+:?", c) for c in row):
                    continue
                tag = "th" if n == 0 else "td"
                out.append("<tr>" + "".join("<%s>%s</%s>" % (tag, inline(c), tag) for c in row) + "</tr>")
            out.append("</table>")
            continue
        elif re.match(r"[-*] ", line) or re.match(r"\d+\. ", line):
            flush_para()
            kind = "ul" if re.match(r"[-*] ", line) else "ol"
            if list_kind != kind:
                close_list()
                out.append("<%s>" % kind)
                list_kind = kind
            out.append("<li>" + inline(re.sub(r"^([-*]|\d+\.) ", "", line)) + "</li>")
        elif not line.strip():
            flush_para()
            close_list()
        elif list_kind and line.startswith("  "):
            out[-1] = out[-1][:-5] + " " + inline(line.strip()) + "</li>"
        else:
            close_list()
            para.append(line.strip())
        i += 1
    flush_para()
    close_list()
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = f.readlines()
    title = next((l[2:].strip() for l in lines if l.startswith("# ")), "Guide")
    body = "\n".join(convert(lines))
    page = (
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%s</title>\n"
        "<style>body{font-family:sans-serif;max-width:50em;margin:2em auto;line-height:1.4}"
        "code,pre{background:#f3f3f3}pre{padding:.5em}table{border-collapse:collapse}"
        "td,th{border:1px solid #ccc;padding:.2em .5em}img{max-width:100%%}</style></head><body>\n%s\n</body></html>\n"
        % (html.escape(title), body)
    )
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
