// Keeps every test of this program away from the real user's settings: the
// configuration directory (and HOME, its fallback) point into a scratch directory
// for the whole run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "testsupport.h"

namespace {

class UserSettingsGuard : public ::testing::Environment {
 public:
  void SetUp() override {
    home_ = std::make_unique<yarel::test::TempDir>();
    config_ = std::make_unique<yarel::test::ScopedEnv>("XDG_CONFIG_HOME", (home_->path() / "config").c_str());
    homeVar_ = std::make_unique<yarel::test::ScopedEnv>("HOME", home_->path().c_str());
  }
  void TearDown() override {
    homeVar_.reset();
    config_.reset();
    home_.reset();
  }

 private:
  std::unique_ptr<yarel::test::TempDir> home_;
  std::unique_ptr<yarel::test::ScopedEnv> config_;
  std::unique_ptr<yarel::test::ScopedEnv> homeVar_;
};

const auto* const kGuard = ::testing::AddGlobalTestEnvironment(new UserSettingsGuard);

}  // namespace
