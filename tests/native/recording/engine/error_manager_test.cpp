/*
 * Follows an error from a component's BroadcastError through its TErrorManager to OnException and
 * checks what arrives: a TCustomRecorderException with the caught message, a module type and an
 * error detail. The Create function passed in decides the module type, and the calling thread
 * decides the error section where the caller gives resUnknown. The handler has run by the time
 * BroadcastError returns, so the tests read its result straight after the call.
 */
#include "recording/engine/error_manager_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <thread>

namespace qv {
namespace {

// Holds copies of what the handler saw, because the exception is only lent to it by reference.
struct TReported {
  TObject* Sender = nullptr;
  std::string Message;
  TRecorderModuleType ModuleType = rmtUnknown;
  TRecorderErrorDetail Detail;
};

class TComponentUnderTest : public TErrorManagerSupportBase {
 public:
  // Counts calls of the protected hook, which shows from outside whether SetErrorManager took its
  // argument for a change.
  int ManagerChanges = 0;

 protected:
  void ErrorManagerChanged(TErrorManager*) override { ++ManagerChanges; }
};

TEST(ErrorManager, BroadcastsTheCaughtErrorAsARecorderException) {
  TErrorManager manager;
  std::optional<TReported> reported;
  manager.OnException = [&](TObject* sender, const std::exception& e) {
    const auto* x = dynamic_cast<const TCustomRecorderException*>(&e);
    // A failed ASSERT leaves only this lambda, not the test. `reported` then stays empty, and the
    // ASSERT_TRUE after the broadcast stops the test.
    ASSERT_NE(x, nullptr);
    reported = TReported{sender, e.what(), x->ModuleType(), x->ErrorDetail()};
  };
  TComponentUnderTest component;
  component.SetErrorManager(&manager);
  // The same manager again is no change: two calls, one count.
  component.SetErrorManager(&manager);
  EXPECT_EQ(component.ManagerChanges, 1);

  const std::runtime_error caught("Disk full");
  struct {
    TRecorderExceptionClass Class;
    TRecorderModuleType Type;
    const char* Method;
  } cases[] = {
      {&TRecorderException::Create, rmtRecorder, "FramesToDiskTaskErrorProc"},
      {&TOptimizerException::Create, rmtOptimizer, "StartOptimizationForVFR"},
  };
  for (const auto& c : cases) {
    // Without the reset, a case that reports nothing would pass on the result of the case before
    // it.
    reported.reset();
    component.BroadcastError(caught, c.Class, c.Method, typeid(component), resUnknown);
    ASSERT_TRUE(reported) << c.Method;
    // The sender is the manager, not the component that broadcast the error.
    EXPECT_EQ(reported->Sender, &manager);
    EXPECT_EQ(reported->Message, "Disk full");
    EXPECT_EQ(reported->ModuleType, c.Type);
    EXPECT_EQ(reported->Detail.MethodName, c.Method);
    EXPECT_EQ(reported->Detail.ClassType, &typeid(TComponentUnderTest));
    // The call passed resUnknown; the section was filled in from the thread that runs the tests.
    EXPECT_EQ(reported->Detail.ErrorSection, resMainThread);
    EXPECT_EQ(reported->Detail.TaskID, 0);
    EXPECT_TRUE(reported->Detail.TaskName.empty());
  }

  // From a worker thread the section says so.
  reported.reset();
  // The join orders the handler's write to `reported` before the reads below, so no lock is
  // needed.
  std::thread([&] {
    component.BroadcastError(caught, &TRecorderException::Create, "FramesRemoveTaskErrorProc",
                             typeid(component), resUnknown);
  }).join();
  ASSERT_TRUE(reported);
  EXPECT_EQ(reported->Detail.ErrorSection, resThread);
}

TEST(ErrorManager, LosesTheErrorWithoutAManager) {
  TComponentUnderTest component;
  EXPECT_NO_THROW(component.BroadcastError(std::runtime_error("x"), &TRecorderException::Create,
                                           "BeginCapture", typeid(component), resUnknown));
  TErrorManager manager;  // no OnException either
  component.SetErrorManager(&manager);
  EXPECT_NO_THROW(component.BroadcastError(std::runtime_error("x"), &TRecorderException::Create,
                                           "BeginCapture", typeid(component), resUnknown));
}

TEST(ErrorManager, MakeErrorDetailKeepsAGivenSection) {
  // The worker thread makes resMainThread the telling case: a section worked out from the thread
  // would come out differently there.
  for (TRecorderErrorSection s : {resMainThread, resThread, resAnonymousThread}) {
    std::thread([s] {
      EXPECT_EQ(TRecorderException::MakeErrorDetail("m", nullptr, s).ErrorSection, s);
    }).join();
  }
  EXPECT_EQ(TOptimizerException::MakeErrorDetail("m", nullptr, resUnknown).ErrorSection,
            resMainThread);
  const TRecorderErrorDetail d{7, "task", resThread, "Method", nullptr};
  // Built directly, the base class has no module type to give and reports rmtUnknown, while the
  // detail passed in is kept.
  const TCustomRecorderException plain("text", d);
  EXPECT_EQ(plain.ModuleType(), rmtUnknown);
  EXPECT_EQ(plain.ErrorDetail().TaskName, "task");
}

}  // namespace
}  // namespace qv
