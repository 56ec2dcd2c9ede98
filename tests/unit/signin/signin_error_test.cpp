/*
 * These tests fix the short texts that sign-in and network errors turn into, and the defaults of a
 * newly made store. Other code logs and compares these texts, so changing one breaks more than a
 * message.
 */
#include "signout.h"

#include <build_settings.h>

#include <gtest/gtest.h>

namespace {

TEST(SigninError, shows_its_text) {
  using Kind = signin::SigninError::Kind;
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((signin::SigninError{Kind::Busy, {}}.text()), "busy");
  EXPECT_EQ((signin::SigninError{Kind::Refused, {}}.text()), "refused");
  EXPECT_EQ((signin::SigninError{Kind::NoVault, {}}.text()), "no-vault");
  // Failed is the kind that shows the text it carries; the three above have fixed texts.
  EXPECT_EQ((signin::SigninError{Kind::Failed, "bad-ticket"}.text()), "bad-ticket");
}

TEST(NetError, texts) {
  EXPECT_STREQ(signin::net_error_text(signin::NetError::Refused), "refused");
  EXPECT_STREQ(signin::net_error_text(signin::NetError::Unavailable), "unavailable");
  EXPECT_STREQ(signin::net_error_text(signin::NetError::BadReply), "bad-reply");
}

TEST(SigninStore, made_fresh_with_the_sign_in_defaults) {
  auto store = signin::make_signin_store();
  EXPECT_EQ(store.dir, signin::shared_signin_dir());
  EXPECT_EQ(store.vault.service, "ir.vesko.desktop.signin");
  EXPECT_EQ(store.vault.user, "shared");
  EXPECT_EQ(store.lock_timeout, std::chrono::milliseconds(3000));
  EXPECT_EQ(store.client.origin(), settings::kPlatformOrigin);
}

}  // namespace
