// --gallery: a static site, checked link by link and picture by picture, and in a browser.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "batch/batch_test_support.h"
#include "picture/gallery_pages.h"
#include "picture/test_fonts.h"
#include "support/corpus.h"
#include "support/picture_compare.h"
#include "support/sauce_fixture.h"
#include "support/site_check.h"

namespace tavix {
namespace {

using testing::Slurp;
using testing::TempDir;

std::string WriteTestFont(const TempDir& dir) {
  dir.Write("test.psf", testing::MakeTestFont(testing::TestFontShape()));
  return (dir.Path() / "test.psf").string();
}

testing::BatchRun Gallery(const std::string& font, std::vector<std::string> files, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"--gallery", "site", "--font", font};
  args.insert(args.end(), more.begin(), more.end());
  args.insert(args.end(), files.begin(), files.end());
  return testing::Run(args);
}

// Every file of the site and its inode: a file written anew (renamed into place) has a new one.
std::map<std::string, ino_t> Inodes(const std::string& site) {
  std::map<std::string, ino_t> inodes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(site)) {
    struct stat st;
    if (entry.is_regular_file() && ::stat(entry.path().c_str(), &st) == 0) inodes[entry.path().string()] = st.st_ino;
  }
  return inodes;
}

// The names on the index pages' cards, in order.
std::vector<std::string> CardNames(const std::string& site) {
  std::vector<std::string> names;
  for (std::size_t page = 1; std::filesystem::exists(site + "/" + GalleryIndexName(page)); ++page) {
    const std::string html = Slurp(site + "/" + GalleryIndexName(page));
    const std::string open = "<span class=\"n\">";
    for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1))
      names.push_back(html.substr(at + open.size(), html.find("</span>", at) - at - open.size()));
  }
  return names;
}

// The site's links all lead to its files and its pictures decode; in Chromium, where there is
// one, every image of each page given decodes at the size its page says.
void ExpectAWorkingSite(const TempDir& dir, const std::vector<std::string>& browserPages) {
  std::size_t pages = 0, pictures = 0;
  EXPECT_EQ(testing::SiteProblems("site", pages, pictures), "");
  EXPECT_GT(pages, 0u);
  if (!testing::BrowserMissing().empty()) {
    std::cout << "[ SKIPPED  ] the browser's check: " << testing::BrowserMissing() << "\n";
    return;
  }
  for (const std::string& page : browserPages) {
    std::string why;
    const std::optional<std::string> images = testing::ImagesInBrowser(dir.Path() / "site" / page, dir.Path(), why);
    ASSERT_TRUE(images) << page << ": " << why;
    const std::string html = Slurp(dir.Path() / "site" / page);
    std::size_t count = 0;
    for (std::size_t at = html.find("<img "); at != std::string::npos; at = html.find("<img ", at + 1)) ++count;
    EXPECT_EQ(*images, "decoded " + std::to_string(count)) << page;
  }
}

// Files that reach what a gallery must get right: names to escape and names that would
// collide, SAUCE fields, a tall file in pages, files that fail.
struct Fixture {
  std::vector<std::string> files;
};

Fixture WriteFiles(const TempDir& dir) {
  std::string tall;
  for (int i = 0; i < 2100; ++i) tall += "@X1Fline " + std::to_string(i) + "\r\n";
  dir.Write("art/WELCOME.PCB", "@X1EWelcome\r\n" + testing::SauceTail(0, "Title & <b>"));
  dir.Write("art/a b#1%.ans", "\x1b[1;31mred\x1b[0m plain\r\n");
  dir.Write("art/\xC3\xBCml.asc", "text in a UTF-8 name\r\n");
  dir.Write("art/x\xFFy", "a name that is not UTF-8\r\n");
  dir.Write("art/A.PCB", "upper\r\n");
  dir.Write("art/a.pcb", "lower\r\n");
  dir.Write("more/A.PCB", "the same name elsewhere\r\n");
  dir.Write("art/.hidden", "hidden\r\n");
  dir.Write("art/TALL", tall);
  dir.Write("art/EMPTY", "");
  return {{"art/WELCOME.PCB", "art/a b#1%.ans", "art/\xC3\xBCml.asc", "art/x\xFFy", "art/A.PCB", "art/a.pcb",
           "more/A.PCB", "art/.hidden", "art/TALL", "art/EMPTY", "art/missing"}};
}

TEST(BatchGallery, IsAStaticSiteOfEveryFileThatCouldBePictured) {
  TempDir dir;
  const std::string font = WriteTestFont(dir);
  const Fixture f = WriteFiles(dir);
  const auto run = Gallery(font, f.files);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tavix: art/EMPTY: Empty file: a picture needs one line at least\n"
            "tavix: art/missing: No such file or directory\n"
            "tavix: 9 written, 2 failed, 0 skipped\n");
  // Sorted by name, case aside; each shown printable and escaped.
  EXPECT_EQ(CardNames("site"), (std::vector<std::string>{".hidden", "a b#1%.ans", "A.PCB", "A.PCB", "a.pcb", "TALL",
                                                         "WELCOME.PCB", "x?y", "\xC3\xBCml.asc"}));
  const std::string index = Slurp("site/index.html");
  EXPECT_NE(index.find("pcboard · Title &amp; &lt;b&gt; · by Author / Group"), std::string::npos);
  EXPECT_NE(index.find("href=\"files/a%20b%231%25.ans/page.html\""), std::string::npos);
  EXPECT_NE(index.find("files/%C3%BCml.asc/thumbnail.png"), std::string::npos);
  EXPECT_NE(index.find("ansi</span>"), std::string::npos);
  // Names that would collide, on a file system that folds case too, are made distinct.
  for (const char* folder : {"files/A.PCB", "files/a~2.pcb", "files/A~3.PCB", "files/_hidden", "files/x_y"})
    EXPECT_TRUE(std::filesystem::is_directory(std::string("site/") + folder)) << folder;
  // The tall file's PNG in pages, its page linking each; its thumbnail of the first.
  EXPECT_TRUE(std::filesystem::exists("site/files/TALL/picture-1.png"));
  EXPECT_TRUE(std::filesystem::exists("site/files/TALL/picture-2.png"));
  EXPECT_FALSE(std::filesystem::exists("site/files/TALL/picture.png"));
  EXPECT_NE(Slurp("site/files/TALL/page.html").find("href=\"picture-2.png\""), std::string::npos);
  EXPECT_EQ(testing::ThumbnailDifferences(
                [] {
                  testing::RgbImage image;
                  std::string error;
                  testing::ReadPngImage("site/files/TALL/picture-1.png", image, error);
                  return image;
                }(),
                [] {
                  testing::RgbImage image;
                  std::string error;
                  testing::ReadPngImage("site/files/TALL/thumbnail.png", image, error);
                  return image;
                }()),
            "");
  // A file's page is its --html page with the links above it; its original is its bytes.
  ASSERT_EQ(testing::Run({"--html", "art/a b#1%.ans", "-o", "page.htm"}).status, 0);
  std::string want = Slurp("page.htm");
  const std::string page = Slurp("site/files/a b#1%.ans/page.html");
  const std::size_t nav = page.find("<nav"), pre = page.find("<pre>");
  ASSERT_NE(nav, std::string::npos);
  want.insert(want.find("<pre>"), page.substr(nav, pre - nav));
  EXPECT_EQ(page, want);
  EXPECT_EQ(Slurp("site/files/x_y/original/x_y"), "a name that is not UTF-8\r\n");
  EXPECT_FALSE(std::filesystem::exists("site/files/EMPTY"));
  ExpectAWorkingSite(dir, {"index.html", "files/TALL/page.html", "files/a b#1%.ans/page.html"});
  // What the check would say of a site that lost a file.
  std::filesystem::remove("site/files/a b#1%.ans/thumbnail.png");
  std::size_t pages = 0, pictures = 0;
  EXPECT_EQ(testing::SiteProblems("site", pages, pictures),
            "site/index.html: a link to nothing: files/a%20b%231%25.ans/thumbnail.png\n");
}

// A second run draws only the files whose bytes changed: every other file of the site keeps
// its inode; a file no longer named leaves the index and the site, a new one joins them.
TEST(BatchGallery, ASecondRunRedoesOnlyWhatChanged) {
  TempDir dir;
  const std::string font = WriteTestFont(dir);
  dir.Write("a", "@X1Ffirst\r\n");
  dir.Write("b", "@X2Esecond\r\n");
  dir.Write("c", "@X3Dthird\r\n");
  ASSERT_EQ(Gallery(font, {"a", "b", "c"}).status, 0);
  const std::map<std::string, ino_t> first = Inodes("site");
  ASSERT_EQ(Gallery(font, {"c", "b", "a"}).status, 0);
  EXPECT_EQ(Inodes("site"), first);

  dir.Write("b", "@X2Esecond, changed\r\n");
  dir.Write("d", "fourth\r\n");
  ASSERT_EQ(Gallery(font, {"a", "b", "d"}).status, 0);
  const std::map<std::string, ino_t> third = Inodes("site");
  for (const auto& [path, inode] : first) {
    SCOPED_TRACE(path);
    if (path.rfind("site/files/a/", 0) == 0) {
      EXPECT_EQ(third.at(path), inode);
    } else if (path.rfind("site/files/b/", 0) == 0) {
      EXPECT_NE(third.at(path), inode);
    } else if (path.rfind("site/files/c/", 0) == 0) {
      EXPECT_EQ(third.count(path), 0u);
    }
  }
  EXPECT_FALSE(std::filesystem::exists("site/files/c"));
  EXPECT_TRUE(std::filesystem::exists("site/files/d/page.html"));
  EXPECT_EQ(CardNames("site"), (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_EQ(Slurp("site/files/b/original/b"), "@X2Esecond, changed\r\n");

  // Other options draw everything again; a file whose outputs went is drawn again.
  std::filesystem::remove("site/files/a/thumbnail.png");
  ASSERT_EQ(Gallery(font, {"a", "b", "d"}).status, 0);
  EXPECT_TRUE(std::filesystem::exists("site/files/a/thumbnail.png"));
  EXPECT_EQ(Inodes("site").at("site/files/d/page.html"), third.at("site/files/d/page.html"));
  ASSERT_EQ(Gallery(font, {"a", "b", "d"}, {"--thumbnail=100"}).status, 0);
  EXPECT_NE(Inodes("site").at("site/files/d/page.html"), third.at("site/files/d/page.html"));
  testing::RgbImage thumbnail;
  std::string error;
  ASSERT_TRUE(testing::ReadPngImage("site/files/d/thumbnail.png", thumbnail, error)) << error;
  EXPECT_EQ(thumbnail.width, 100u);
  // So do other values for the macros, which the pictures show.
  const std::map<std::string, ino_t> fourth = Inodes("site");
  ASSERT_EQ(Gallery(font, {"a", "b", "d"}, {"--thumbnail=100", "--macro", "SYSTIME=9:30"}).status, 0);
  EXPECT_NE(Inodes("site").at("site/files/d/page.html"), fourth.at("site/files/d/page.html"));
}

TEST(BatchGallery, RefusesAFolderOfOtherFilesAndWritesNothingOutsideItsOwn) {
  TempDir dir;
  const std::string font = WriteTestFont(dir);
  dir.Write("a", "first\r\n");
  dir.Write("site/notes.txt", "mine");
  auto run = Gallery(font, {"a"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tavix: site: holds files but no gallery of tavix; nothing written (give a new or empty folder, or "
            "--force to write into it)\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("site"), {}), 1);
  run = Gallery(font, {"a"}, {"--force"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Slurp("site/notes.txt"), "mine");

  dir.Write("site/.tavix-gallery", "not a manifest");
  run = Gallery(font, {"a"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("is no manifest of a gallery of tavix"), std::string::npos) << run.err;

  // A file's folder that is a link elsewhere is neither written through nor emptied.
  std::filesystem::remove_all("site");
  dir.MakeDir("elsewhere");
  dir.Write("elsewhere/page.html", "not the gallery's");
  dir.MakeDir("site/files");
  std::filesystem::create_directory_symlink("../../elsewhere", "site/files/a");
  run = Gallery(font, {"a"}, {"--force"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tavix: site/files/a: Not a directory\n");
  EXPECT_EQ(Slurp("elsewhere/page.html"), "not the gallery's");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("elsewhere"), {}), 1);
}

// Thousands of small files: index pages of 200, linked to one another; every link and
// picture of the site, and every index page in the browser.
TEST(BatchGallery, OfThousandsOfSmallFiles) {
  TempDir dir;
  const std::string font = WriteTestFont(dir);
  std::vector<std::string> files;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int i = 0; i < 2100; ++i) {
    const std::string name = "gen/" + std::to_string(100000 + i);
    std::string doc = std::string("@X") + kHex[i % 16] + kHex[(i / 16) % 16] + "file " + std::to_string(i) + "\r\n";
    if (i % 3 == 0) doc = "\x1b[1;3" + std::to_string(i % 8) + "mANSI " + std::to_string(i) + "\r\n";
    dir.Write(name, doc);
    files.push_back(name);
  }
  const auto run = Gallery(font, files);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> names = CardNames("site");
  ASSERT_EQ(names.size(), 2100u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_FALSE(std::filesystem::exists("site/index-12.html"));
  EXPECT_NE(Slurp("site/index-2.html").find("<a href=\"index.html\" rel=\"prev\">"), std::string::npos);
  EXPECT_NE(Slurp("site/index-2.html").find("<a href=\"index-3.html\" rel=\"next\">"), std::string::npos);
  // The cards of all 11 index pages on one page beside them, for one load of the browser.
  std::string all = Slurp("site/index.html");
  all.erase(all.rfind("</body>"));
  for (std::size_t page = 2; page <= 11; ++page) {
    const std::string html = Slurp("site/" + GalleryIndexName(page));
    const std::size_t from = html.find("<ul>"), to = html.find("</ul>");
    all += html.substr(from, to + 5 - from);
  }
  dir.Write("site/all.html", all + "</body>\n</html>\n");
  ExpectAWorkingSite(dir, {"all.html"});
  std::filesystem::remove("site/all.html");

  // Fewer files: fewer index pages, the others gone.
  files.resize(150);
  ASSERT_EQ(Gallery(font, files).status, 0);
  EXPECT_EQ(CardNames("site").size(), 150u);
  EXPECT_FALSE(std::filesystem::exists("site/index-2.html"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("site/files"), {}), 150);
}

// The shared corpus, every dialect of it: every link and every picture.
TEST(BatchGallery, OfTheCorpus) {
  if (!testing::HaveCorpus()) GTEST_SKIP() << "no shared corpus at " << TAVIX_CORPUS_DIR;
  TempDir dir;
  const std::string font = WriteTestFont(dir);
  std::vector<std::string> files;
  for (const char* corpus : {TAVIX_CORPUS_DIR, TAVIX_DIALECT_CORPUS_DIR}) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus, ec)) {
      if (!entry.is_regular_file()) continue;
      // A copy in the test's folder, which the run's DOS layer is rooted at.
      const std::string name =
          "corpus/" + std::filesystem::relative(entry.path(), std::filesystem::path(corpus).parent_path()).string();
      dir.Write(name, Slurp(entry.path()));
      files.push_back(name);
    }
  }
  const auto run = Gallery(font, files);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(CardNames("site").size(), files.size());
  EXPECT_EQ(static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("site/files"), {})),
            files.size());
  // Every thumbnail in the browser; the pages' links are checked above, as all are.
  ExpectAWorkingSite(dir, {"index.html"});
}

}  // namespace
}  // namespace tavix
