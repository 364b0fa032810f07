// Downloads in real WebKit pages: nothing is written before the user has
// answered the save dialog (the host's stand-in says "save_dialog FOLDER NAME"
// and takes the answer as "save PATH" or "save cancel"), and only the
// Engine's origin may start one.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "support/desktop_host.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/web_site.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

using test::ENGINE_PAGE;
using test::LOADED_ENGINE_PAGE;
constexpr const char* USERS_NOTES = "the user's own notes\n";
constexpr const char* ENGINE_NOTES = "notes from the Engine\n";

// What the Downloads folder held before any download.
const std::map<std::string, std::string> USERS_FILES{{"notes.txt", USERS_NOTES}};

// A user whose Downloads folder holds notes.txt, with a host on the Engine's page.
class DownloadScene {
 public:
  DownloadScene() {
    home_.write("config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + downloads().string() + "\"\n");
    home_.write("Downloads/notes.txt", USERS_NOTES);
    host_.emplace(ENGINE_PAGE);
  }

  test::DesktopHost& host() { return *host_; }
  fs::path downloads() const { return home_.path() / "Downloads"; }
  std::string foreign_file() const { return foreign_.url("/file"); }
  // Every file in the Downloads folder, by name, with its content.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(downloads()))
      found[entry.path().filename().string()] = test::read_file(entry.path());
    return found;
  }
  // Sends the page to `path` of the Engine's and waits for the save dialog it brings.
  std::optional<std::string> download(const std::string& path) {
    const auto asked = host_->lines_with("save_dialog ").size();
    if (host_->eval("location.assign('" + path + "'); return true;") != "true") return std::nullopt;
    return host_->wait_for_line("save_dialog ", asked + 1);
  }
  // Answers the dialog with `answer` and waits for the download's end.
  std::optional<std::string> answer(const std::string& answer) {
    const auto ended = host_->lines_with("download_end ").size();
    if (host_->request("save " + answer, "done save") != "done save") return std::nullopt;
    return host_->wait_for_line("download_end ", ended + 1);
  }

 private:
  test::TempDir home_;
  const test::ScopedEnv config_{"XDG_CONFIG_HOME", (home_.path() / "config").string()};
  const test::WebSite foreign_{{{"/file", test::attachment("foreign.txt", "from elsewhere\n")}}, "127.0.0.2"};
  const test::WebSite engine_{{{"/", test::html_page("<p>the Engine</p>")},
                               {"/notes", test::attachment("notes.txt", ENGINE_NOTES)},
                               {"/profile", test::attachment(".profile", "export PATH=/tmp/elsewhere\n")},
                               {"/frame", test::html_page("<iframe src='" + foreign_.url("/file") + "'></iframe>")}},
                              "127.0.0.1",
                              9876};
  std::optional<test::DesktopHost> host_;
};

TEST(Downloads, NothingIsWrittenBeforeTheDialogIsAnsweredNorAfterItIsCancelled) {
  DownloadScene scene;
  ASSERT_TRUE(scene.host().wait_for_line(LOADED_ENGINE_PAGE));
  EXPECT_EQ(scene.download("/notes"), "save_dialog " + scene.downloads().string() + " notes.txt");
  EXPECT_EQ(scene.files(), USERS_FILES) << "written while the dialog was open";
  EXPECT_EQ(scene.answer("cancel"), "download_end http://127.0.0.1:9876/notes -");
  EXPECT_EQ(scene.files(), USERS_FILES) << "written although the user cancelled";
  EXPECT_EQ(scene.host().eval("return location.href;"), std::string("\"") + ENGINE_PAGE + "\"");
}

TEST(Downloads, TheFileGoesWhereTheUserChoseUnderASafeName) {
  DownloadScene scene;
  ASSERT_TRUE(scene.host().wait_for_line(LOADED_ENGINE_PAGE));
  // A hidden name is offered without its dot.
  EXPECT_EQ(scene.download("/profile"), "save_dialog " + scene.downloads().string() + " profile");
  const std::string chosen = (scene.downloads() / "chosen.txt").string();
  EXPECT_EQ(scene.answer(chosen), "download_end http://127.0.0.1:9876/profile " + chosen);
  EXPECT_EQ(test::read_file(chosen), "export PATH=/tmp/elsewhere\n");
  EXPECT_EQ(test::read_file(scene.downloads() / "notes.txt"), USERS_NOTES);
  // The dialog asks before it replaces a file: a path it gives over one is the user's choice.
  ASSERT_TRUE(scene.download("/notes"));
  const std::string notes = (scene.downloads() / "notes.txt").string();
  EXPECT_EQ(scene.answer(notes), "download_end http://127.0.0.1:9876/notes " + notes);
  EXPECT_EQ(test::read_file(notes), ENGINE_NOTES);
}

TEST(Downloads, AnotherOriginsDownloadIsRefusedWithoutADialog) {
  DownloadScene scene;
  ASSERT_TRUE(scene.host().wait_for_line(LOADED_ENGINE_PAGE));
  ASSERT_EQ(scene.host().eval("location.assign('/frame'); return true;"), "true");
  EXPECT_EQ(scene.host().wait_for_line("download_end "), "download_end " + scene.foreign_file() + " -");
  EXPECT_TRUE(scene.host().lines_with("save_dialog ").empty());
  EXPECT_EQ(scene.files(), USERS_FILES);
}

}  // namespace
}  // namespace orvane
