// Two modules that link the data layer, in one process: each keeps its own role and its own
// block, and neither exports the layer's functions. The first module is opened into the
// global symbol scope, as a host may open a module; were the layer's functions visible, the
// second module would bind to the first one's copy of them.
#include "keld/data_role.h"
#include "support/data_layer_fixture.h"

#include <win32/module.h>
#include <win32/text.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace keld {
namespace {

using test::kModel2100;
using test::kModel3300;

// The calls of one module (tests/modules/layer_module.cpp).
struct LayerModule {
  void (*setRendering)(int);
  int (*isRendering)();
  int (*loadModel)(LPCWSTR, LPCWSTR);
  int (*hasModel)(LPCWSTR);
  void (*free)();

  // `lookup` finds an exported call by name (dlsym for the first module, GetProcAddress for
  // the second).
  template <class Lookup>
  static LayerModule Of(Lookup lookup) {
    LayerModule m{};
    auto find = [&](char const* name, auto*& f) {
      f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(lookup(name));
      EXPECT_NE(f, nullptr) << name;
    };
    find("LayerSetRendering", m.setRendering);
    find("LayerIsRendering", m.isRendering);
    find("LayerLoadModel", m.loadModel);
    find("LayerHasModel", m.hasModel);
    find("LayerFree", m.free);
    return m;
  }
};

class ModuleIsolationTest : public test::DataLayerTest {
 protected:
  void SetUp() override {
    test::DataLayerTest::SetUp();
    first_ = dlopen(KELD_LAYER_MODULE_A, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(first_, nullptr) << dlerror();
    second_ = LoadLibraryW(win32::to_utf16(KELD_LAYER_MODULE_B).c_str());
    ASSERT_NE(second_, nullptr);
    a_ = LayerModule::Of([&](char const* name) { return dlsym(first_, name); });
    b_ = LayerModule::Of([&](char const* name) { return reinterpret_cast<void*>(GetProcAddress(second_, name)); });
    ASSERT_FALSE(HasFailure());
  }
  void TearDown() override {
    if (a_.free) a_.free();
    if (b_.free) b_.free();
    if (second_) FreeLibrary(second_);
    if (first_) dlclose(first_);
    test::DataLayerTest::TearDown();
  }

  void* first_ = nullptr;
  HMODULE second_ = nullptr;
  LayerModule a_{}, b_{};
};

TEST_F(ModuleIsolationTest, EachModuleHasItsOwnRole) {
  a_.setRendering(1);
  EXPECT_EQ(a_.isRendering(), 1);
  EXPECT_EQ(b_.isRendering(), 0) << "the second module took the first one's role";
  b_.setRendering(1);
  a_.setRendering(0);
  EXPECT_EQ(a_.isRendering(), 0);
  EXPECT_EQ(b_.isRendering(), 1);
  EXPECT_EQ(GetDataRole(), DataRole::Configuration) << "the program's own copy is a third one";
}

TEST_F(ModuleIsolationTest, EachModuleHasItsOwnBlock) {
  const std::u16string folder = win32::to_utf16(driver().string());
  ASSERT_EQ(a_.loadModel(folder.c_str(), kModel3300), 1);
  EXPECT_EQ(b_.hasModel(kModel3300), 0) << "the second module sees the first one's block";
  EXPECT_EQ(GetUDDetailTBL(kModel3300), nullptr);

  // The rendering module reads the caches the configuration module wrote, into its own block.
  b_.setRendering(1);
  ASSERT_EQ(b_.loadModel(folder.c_str(), kModel3300), 1);
  EXPECT_EQ(b_.hasModel(kModel2100), 0);
  a_.free();
  EXPECT_EQ(a_.hasModel(kModel3300), 0);
  EXPECT_EQ(b_.hasModel(kModel3300), 1) << "freeing one block freed the other";
}

// Only the module's own calls are in its symbol table; the layer's functions are not.
TEST_F(ModuleIsolationTest, ModulesExportNoneOfTheLayer) {
  for (char const* symbol : {"_ZN4keld11GetDataRoleEv", "_ZN4keld11SetDataRoleENS_8DataRoleE",
                             "_ZN4keld15FreeSharedBlockEv", "_ZN4keld14GetUDDetailTBLEPKDs"}) {
    EXPECT_EQ(dlsym(first_, symbol), nullptr) << symbol;
  }
}

}  // namespace
}  // namespace keld
