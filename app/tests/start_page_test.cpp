// The start page without a window: the page from its template files, the recent-files panel
// (paths kept exactly), the information panel (its HTML without active parts) and its
// download, the what's-new order and the links.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/start_page.h"
#include "app/tests/python_server.h"
#include "common/tests/scratch.h"

namespace {

using namespace tarn;

// Checks the start page's building blocks as plain functions that turn input into HTML strings,
// with no window involved. Most tests fill a WelcomePageInput or a scratch folder, call one
// function and search the returned text for what must and must not be there. The two download
// tests also start a local Python server and then look at the file on disk, which the information
// panel reads in turn. Files are written in binary, so the bytes compared later are those given
// here.
void Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The search goes on one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(StartPage, RecentFilesAreListedWithTheirPathsKeptExactly) {
  WelcomePageInput input;
  input.resourceFolder = "/res";
  input.recentFiles = {"/Data/Orders/PO Batch.EDI", "/tmp/a&b<c>.edi", "/only/folder/", "/x/y.edi"};
  const std::string panel = RecentFilesPanel(input);
  EXPECT_EQ(panel.rfind("<H2>Recently Opened Files</H2>", 0), 0u);
  // Three links: the entry that ends in a separator has no name and is left out.
  EXPECT_EQ(Count(panel, "<p class=\"panel_link\">"), 3);
  EXPECT_NE(panel.find(">PO Batch.EDI</A>"), std::string::npos);
  // The link carries the path percent-encoded (the space becomes %20) while the label above shows
  // it plain; the third slash is the path's own.
  EXPECT_NE(panel.find("action:open:///Data/Orders/PO%20Batch.EDI"), std::string::npos) << panel;
  EXPECT_NE(panel.find(">a&amp;b&lt;c&gt;.edi</A>"), std::string::npos) << panel;
  EXPECT_EQ(panel.find("No recent files"), std::string::npos);
  // The link leads back to the path as it was, capitals and all.
  for (const std::string& path : input.recentFiles) {
    // The loop also covers "/only/folder/", which the panel leaves out: making and reading a link
    // works without a file name.
    const WelcomeLink link = ClassifyWelcomeLink(RecentFileLink(path));
    EXPECT_EQ(link.action, WelcomeAction::OpenPath) << path;
    EXPECT_EQ(link.path, path);
  }
}

TEST(StartPage, NoRecentFiles) {
  // An empty list and a list whose entries have no file name must give the same text.
  for (const std::vector<std::string>& files :
       {std::vector<std::string>{}, std::vector<std::string>{"", "/a/"}}) {
    WelcomePageInput input;
    input.recentFiles = files;
    EXPECT_EQ(RecentFilesPanel(input),
              "<H2>Recently Opened Files</H2><p class=\"panel_link\">No recent files");
  }
}

TEST(StartPage, AtMostEightRecentFiles) {
  WelcomePageInput input;
  for (int i = 0; i < 10; ++i) input.recentFiles.push_back("/f" + std::to_string(i) + ".edi");
  const std::string panel = RecentFilesPanel(input);
  EXPECT_EQ(Count(panel, "<A HREF"), 8);
  // Entries are taken from the front: f0 to f7 are shown, and f8, the ninth, is the first one
  // dropped.
  EXPECT_EQ(panel.find("f8.edi"), std::string::npos);
}

TEST(StartPage, LinksAreClassified) {
  const struct {
    const char* url;
    WelcomeAction action;
    const char* path;
  } cases[] = {
      {"action:open", WelcomeAction::FileOpen, ""},
      {"ACTION:Open", WelcomeAction::FileOpen, ""},
      {"action:new", WelcomeAction::FileNew, ""},
      {"action:toolstallvex", WelcomeAction::ToolsTallvex, ""},
      {"action:hidetallvex", WelcomeAction::HideTallvex, ""},
      {"action:hideostrel", WelcomeAction::HideOstrel, ""},
      {"action:open:///Home/U/My%20File.edi", WelcomeAction::OpenPath, "/Home/U/My File.edi"},
      {"action:open:/Home/X.EDI", WelcomeAction::OpenPath, "/Home/X.EDI"},
      {"action:open:///a/100%2520.edi", WelcomeAction::OpenPath, "/a/100%20.edi"},
      {"file:///Some/Map.DTM", WelcomeAction::OpenDocument, "file:///Some/Map.DTM"},
      {"/maps/Route.Bom", WelcomeAction::OpenDocument, "/maps/Route.Bom"},
      {"x.tse", WelcomeAction::OpenDocument, "x.tse"},
      {"res:ieframe.dll/navcancl.htm", WelcomeAction::Ignore, ""},
      {"https://example.com/", WelcomeAction::Navigate, ""},
      {"action:unknown", WelcomeAction::Navigate, ""},
  };
  for (const auto& c : cases) {
    const WelcomeLink link = ClassifyWelcomeLink(c.url);
    EXPECT_EQ(link.action, c.action) << c.url;
    EXPECT_EQ(link.path, c.path) << c.url;
  }
}

TEST(StartPage, InformationPanelIsShownAsHtmlWithoutActiveParts) {
  test::ScratchDir dir("welcome");
  // A file that is missing and a file name that is empty both end in the same sentence instead of
  // an error.
  EXPECT_EQ(InformationPanel(dir.Path() + "/missing.html"), "Corvane information is currently unavailable.");
  EXPECT_EQ(InformationPanel(""), "Corvane information is currently unavailable.");
  const std::string file = dir.Path() + "/TarnwellWelcome.html";
  Write(file,
        "<html><head><title>t</title><style>p{}</style></head><body>"
        "<script>alert(1)</script><b onclick=\"x()\">News</b> &amp; more "
        "<a href=\"https://example.com/news\">read</a> <a href=\"action:open:/etc/passwd\">open</a> "
        "<a href=\"javascript:x()\">js</a> <img src=\"http://example.com/a.png\"><iframe src=\"https://x\"></iframe>"
        "</body></html>");
  const std::string panel = InformationPanel(file);
  // The tag survives without its onclick attribute, and the entity is neither decoded nor escaped
  // a second time.
  EXPECT_NE(panel.find("<b>News</b> &amp; more"), std::string::npos) << panel;
  EXPECT_NE(panel.find("<a href=\"https://example.com/news\">read</a>"), std::string::npos) << panel;
  EXPECT_NE(panel.find("<img src=\"http://example.com/a.png\">"), std::string::npos) << panel;
  // "alert" shows that a script's content goes with its tag, and "&lt;" that removed tags are
  // dropped rather than shown as escaped text.
  for (const char* gone : {"<script", "alert", "onclick", "action:", "javascript:", "<iframe", "<style", "<title", "&lt;"})
    EXPECT_EQ(panel.find(gone), std::string::npos) << gone << " in " << panel;
  // The links that lost their address stay as text.
  EXPECT_NE(panel.find(">open</a>"), std::string::npos) << panel;
  EXPECT_NE(panel.find("<div"), std::string::npos);
  EXPECT_NE(panel.find("</div>"), std::string::npos);
  // UTF-8 text stays as it is.
  EXPECT_EQ(SafeInformationHtml("caf\xc3\xa9 <i>x</i>"), "<p>caf\xc3\xa9 <i>x</i></p>");
  EXPECT_EQ(SafeInformationHtml(""), "");
}

// A new user has no data folder yet: the download makes it and writes the panel there.
TEST(StartPage, InformationDownloadsIntoAFolderNotMadeYet) {
  test::ScratchDir dir("welcome-dl");
  Write(dir.Path() + "/panel.html", "<p>Hello</p>");
  // Port 0 lets the system choose a free port, which the script prints for the test to use.
  // Requests are served on a daemon thread while the main thread waits on standard input, so the
  // script ends when that input is closed.
  test::PythonServer server({"-c",
                             "import http.server,functools,sys,threading\n"
                             "h=functools.partial(http.server.SimpleHTTPRequestHandler,directory=sys.argv[1])\n"
                             "s=http.server.HTTPServer(('127.0.0.1',0),h)\n"
                             "print(s.server_address[1],flush=True)\n"
                             "threading.Thread(target=s.serve_forever,daemon=True).start()\n"
                             "sys.stdin.read()\n",
                             dir.Path()});
  ASSERT_GT(server.Port(), 0);
  // None of the three folders below the scratch folder exists yet.
  const std::string file = dir.Path() + "/fresh/profile/tarnwell/TarnwellWelcome.html";
  std::string error;
  // The result is the number of bytes stored: "<p>Hello</p>" has 3 + 5 + 4 = 12.
  EXPECT_EQ(DownloadWelcomeInformation("http://127.0.0.1:" + std::to_string(server.Port()) + "/panel.html", file, error),
            12)
      << error;
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "<p>Hello</p>");
  EXPECT_NE(InformationPanel(file).find("<p>Hello</p>"), std::string::npos);
}

// A server that takes the request and answers only after three seconds: a download cancelled
// in the meantime ends without the answer, and the file stays as it was (here: not there).
TEST(StartPage, CancelledInformationDownloadEndsWithoutTheFile) {
  test::ScratchDir dir("welcome-cancel");
  test::PythonServer server(test::LatePageServerArgs(3));
  ASSERT_GT(server.Port(), 0);
  const std::string file = dir.Path() + "/TarnwellWelcome.html";
  // Atomic because one thread sets it while the download reads it in another.
  std::atomic<bool> cancel{false};
  // The wait of 300 ms lets the request get under way and still ends long before the server's
  // answer after three seconds.
  std::thread canceller([&cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = true;
  });
  std::string error;
  const std::int64_t got =
      DownloadWelcomeInformation("http://127.0.0.1:" + std::to_string(server.Port()) + "/panel.html", file, error, &cancel);
  // The thread must be joined before it is destroyed, since destroying a joinable std::thread ends
  // the process; it also holds a reference to cancel.
  canceller.join();
  // A negative result marks failure, as a successful download returns its byte count.
  EXPECT_LT(got, 0);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::ifstream(file).good());
}

TEST(StartPage, PageIsPutTogetherFromItsTemplateFiles) {
  test::ScratchDir dir("welcome");
  const std::string res = dir.Path();
  // The resource placeholder stands here twice to show that each occurrence is replaced, not just
  // the first.
  Write(res + "/top.htm", "[top @@RESOURCE@@ @@TITLE@@ {@@WHATSNEW@@} @@RESOURCE@@]");
  Write(res + "/middle.htm", "[middle @@RESOURCE@@]");
  Write(res + "/middle2.htm", "[middle2]");
  // No bottom.htm: that part is empty.
  WelcomePageInput input;
  input.resourceFolder = res;
  input.recentFiles = {"/d/One.edi"};
  const std::string page = BuildWelcomePage(input);
  const std::string url = "file://" + res;
  // The title placeholder becomes the header image, whose address is built from the same folder
  // URL.
  EXPECT_EQ(page.rfind("[top " + url + " <img src=\"" + url + "/Tarnwell_header.jpg\"> {", 0), 0u) << page;
  // Only middle.htm's placeholder stays as it is.
  EXPECT_EQ(Count(page, "@@RESOURCE@@"), 1) << page;
  EXPECT_EQ(Count(page, "@@TITLE@@") + Count(page, "@@WHATSNEW@@"), 0) << page;
  EXPECT_NE(page.find("[middle @@RESOURCE@@]"), std::string::npos);
  const auto recent = page.find("Recently Opened Files");
  const auto middle = page.find("[middle ");
  const auto other = page.find("<H2>Other</H2>");
  const auto middle2 = page.find("[middle2]");
  const auto info = page.find("Corvane information is currently unavailable.");
  // The chain fixes the page's order: recent files, middle.htm, the "Other" commands, middle2.htm,
  // then the information panel.
  EXPECT_TRUE(recent < middle && middle < other && other < middle2 && middle2 < info) << page;
  EXPECT_NE(page.find("action:open\">Open EDI File...</A>"), std::string::npos);
  EXPECT_NE(page.find("action:new\">New EDI File...</A>"), std::string::npos);
}

// Walks the choice of panel through three states. With hideOstrel unset the Ostrel panel shows;
// once it is set, the Tallvex panel takes the place unless hideTallvex is set too; with both set,
// a non-breaking space is left.
TEST(StartPage, WhatsNewPanelOrder) {
  test::ScratchDir dir("welcome");
  // The braces mark where the replacement begins and ends, so the last check can tell that nothing
  // but the space stands between them.
  Write(dir.Path() + "/top.htm", "{@@WHATSNEW@@}");
  WelcomePageInput input;
  input.resourceFolder = dir.Path();
  input.hideTallvex = true;  // the validation service's panel shows whatever this holds
  std::string page = BuildWelcomePage(input);
  EXPECT_NE(page.find("action:hideostrel"), std::string::npos);
  EXPECT_NE(page.find("new_featureOstrel.jpg"), std::string::npos);
  input.hideOstrel = true;
  input.hideTallvex = false;
  page = BuildWelcomePage(input);
  EXPECT_NE(page.find("action:hidetallvex"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"action:toolstallvex\">Tools-&gt;Settings-&gt;Tallvex</a>."), std::string::npos);
  input.hideTallvex = true;
  page = BuildWelcomePage(input);
  EXPECT_EQ(page.rfind("{&nbsp;}", 0), 0u) << page;
}

TEST(StartPage, FileNamePart) {
  EXPECT_EQ(GetFileNamePart("/a/b/C.edi"), "C.edi");
  // A backslash separates folders as well, so Windows paths give their file name on this platform
  // too.
  EXPECT_EQ(GetFileNamePart("C:\\x\\Y.EDI"), "Y.EDI");
  EXPECT_EQ(GetFileNamePart("plain"), "plain");
  // Nothing follows the last separator, so the name is empty; an entry like this is what the
  // recent-files panel skips.
  EXPECT_EQ(GetFileNamePart("/a/"), "");
}

}  // namespace
