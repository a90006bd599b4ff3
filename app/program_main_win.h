#pragma once
// Start-up and shutdown: the settings and the shared objects every start makes, the
// single running instance, and the release at the end.

#include <functional>

namespace qv {

class TForm;
class TComponent;

// Every start, a second one too: registry, hotkey atoms, settings, language
// manager, folders, monitors. Throws on the failures that stop the start.
void LoadSettings();

// The long-lived forms of the first instance, made in their order by ProgramMain.
struct TProgramForms {
  // Shown modally before the others; null for none.
  std::function<void(TComponent* owner)> ShowSplash;
  // Makes the main form (it becomes the application's main form) and the others.
  std::function<TForm*(TComponent* owner)> CreateMainForm;
  std::function<void(TComponent* owner)> CreateOtherForms;
};

// The single-instance mutex, then either the second instance's signal to the running
// one or the first instance's forms and message loop. Returns the exit code.
int ProgramMain(const TProgramForms& forms);

// The main module's release: hotkey atoms, monitors, silent captures; then the
// registry object and the shared strings.
void FinalizeMainUnit();

}  // namespace qv
