// Texture and texture-environment bindings: kept per window, id 0 unbinds, other targets and
// negative ids change nothing, and display objects bind when they are drawn.
#include <functional>
#include <utility>

#include "tests/platform/irisgl/screen_fixture.h"

namespace {

class Bindings : public ScreenTest {
 protected:
  static std::pair<int32_t, int32_t> bound() {
    const irisgl::detail::Window* w = irisgl::detail::current();
    return {w->ds.texture, w->ds.texEnv};
  }
};

TEST_F(Bindings, BindUnbindAndIgnore) {
  EXPECT_EQ(bound(), std::make_pair(0, 0)) << "a new window binds nothing";
  struct Step {
    const char* name;
    std::function<void()> call;
    int32_t texture, env;
  } steps[] = {
      {"texture", [] { texbind(TX_TEXTURE_0, 3); }, 3, 0},
      {"environment", [] { tevbind(TV_ENV0, 2); }, 3, 2},
      {"another texture", [] { texbind(TX_TEXTURE_0, 7); }, 7, 2},
      {"unknown texture target", [] { texbind(TX_TEXTURE_0 + 1, 9); }, 7, 2},
      {"unknown environment target", [] { tevbind(TV_ENV0 + 1, 9); }, 7, 2},
      {"negative ids", [] { texbind(TX_TEXTURE_0, -1); tevbind(TV_ENV0, -1); }, 7, 2},
      {"texture unbound", [] { texbind(TX_TEXTURE_0, 0); }, 0, 2},
      {"environment unbound", [] { tevbind(TV_ENV0, 0); }, 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.call();
    EXPECT_EQ(bound(), std::make_pair(s.texture, s.env));
  }
}

TEST_F(Bindings, PerWindowAndInDisplayObjects) {
  texbind(TX_TEXTURE_0, 4);
  prefposition(0, 9, 0, 9);
  int32_t other = winopen("other");
  EXPECT_EQ(bound(), std::make_pair(0, 0));
  tevbind(TV_ENV0, 5);
  winset(gid_);
  EXPECT_EQ(bound(), std::make_pair(4, 0));

  Object obj = genobj();
  makeobj(obj);
  texbind(TX_TEXTURE_0, 6);
  tevbind(TV_ENV0, 8);
  closeobj();
  EXPECT_EQ(bound(), std::make_pair(4, 0)) << "recording binds nothing";
  callobj(obj);
  EXPECT_EQ(bound(), std::make_pair(6, 8));
  delobj(obj);

  winset(other);
  EXPECT_EQ(bound(), std::make_pair(0, 5));
  winclose(other);
  winset(gid_);
}

}  // namespace
