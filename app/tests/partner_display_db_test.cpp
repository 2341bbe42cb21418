// The partner display's database: a partner of the local partner database with a logo and a
// colour reaches the page's On_Set_Display.
#include "tarnix_paths.h"
#include "app/partner_display_db.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/data_paths.h"
#include "app/tests/registry_sandbox.h"
#include "app/veltra_app.h"
#include "common/quiet.h"
#include "common/scoped_override.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_txn.h"
#include "net/partner_database.h"
#include "render/script_host.h"
#include "render/script_renderer.h"
#include "render/tests/render_fixture.h"

namespace {

class PartnerDisplayDb : public RegistrySandbox {
 protected:
  // A batch start sets the process's quiet flag; put back as it was after each test.
  tarn::ScopedOverride quiet_{tarn::GetQuietFlag, tarn::SetQuietFlag, 0};
  // A local partner database with partner 5 ("ZZ"/"ACME" in group "PO") that has a logo.
  void MakeDatabase(const std::string& logo) {
    const std::string folder = dir_ + "/vardel";
    std::filesystem::create_directories(folder);
    Set(tarn::reg::HKEY_LOCAL_MACHINE, tarn::app_text::kVardelKey, "VardelLocation", folder);
    Set(tarn::reg::HKEY_LOCAL_MACHINE, tarn::kSetupKey, "Mode", 1u);
    Set(tarn::reg::HKEY_LOCAL_MACHINE, tarn::kSetupKey, "LocalDataPath", dir_);
    const std::string db = folder + "/vardel100.mdb";
    ASSERT_EQ(std::system(("bash '" TARNIX_SOURCE_DIR "/scripts/make-partner-db' '" + db + "'").c_str()), 0);
    const std::string sql = "INSERT INTO Partners (tpid, name, status, logo, env_color) VALUES (5, 'Acme', 'A', '" +
                            logo + "', 65280); INSERT INTO InterchangeIds (interchange_id, qualifier, identifier, "
                            "tpid, functional_group, standard, status) VALUES (1, 'ZZ', 'ACME', 5, 'PO', 1, 'A');";
    ASSERT_EQ(std::system(("sqlite3 '" + db + "' \"" + sql + "\"").c_str()), 0);
  }
};

TEST_F(PartnerDisplayDb, PartnerLogoAndColourReachThePage) {
  MakeDatabase("acme.png");
  const char* args[] = {"tarnix", "x.edi", "/PRINT:HTML", "/target:/dev/null"};
  tarn::CVeltraApp app;
  ASSERT_EQ(app.StartCore(4, args), tarn::RunKind::Batch);
  ASSERT_NE(tarn::GetPartnerDisplayDatabase(), nullptr);
  // The image file the logo names, in the data folder's Images folder.
  const std::string image = tarn::GetDataFolder(tarn::kDataServer, "Images/acme.png");
  std::filesystem::create_directories(std::filesystem::path(image).parent_path());
  std::ofstream(image) << "png";

  tarn::test::ScratchDir dir("tarnix-partner-db");
  tarn::testing::WriteTextFile(dir / "t.vbs",
                               "Sub On_Set_Display(logo, color)\r\n document.write \"[\" & logo & \"|\" & color & \"]\"\r\nEnd Sub\r\n");
  // The page's display for an interchange sender, through a template that writes it.
  const auto display = [&](const char* sender) {
    tarn::CScriptRenderer renderer(nullptr);
    EXPECT_TRUE(renderer.LoadScript(dir / "t.vbs"));
    tarn::testing::MemoryStream page;
    renderer.AddNamedItem("document", page.GetDispatch());
    CEDIEnv env;
    env.SetProperty(EDIKey::kSenderQual, "ZZ");
    env.SetProperty(EDIKey::kSenderId, sender);
    CEDIGrp group(nullptr, nullptr);
    group.SetProperty(EDIKey::kSender, "PO");
    CEDITxn txn("850", nullptr, nullptr);
    tarn::PartnerDisplayFields fields;
    tarn::LookupPartnerDisplay(&env, &group, &txn, page, renderer, fields, true);
    return page.Text();
  };
  EXPECT_EQ(display("ACME"), "[|LightGrey][acme.png|#00FF00]");
  EXPECT_NE(app.GetPartnerDatabase(), nullptr);  // connected on first use
  // A partner the database does not know: the default display only.
  EXPECT_EQ(display("NOBODY"), "[|LightGrey]");
  // Without the image file the logo is shown, and the lookup goes on.
  std::filesystem::remove(image);
  EXPECT_EQ(display("ACME"), "[|LightGrey][acme.png|#00FF00]");
}

}  // namespace
