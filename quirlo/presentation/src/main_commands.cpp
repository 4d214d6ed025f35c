/*
 * Carries out the main window's commands by driving dialogs and message boxes through UiService
 * and handing the work to optional hooks; an unset hook is skipped. The recorder state is read
 * only from captions_, which SetRecordingState refreshes and FileNewExecute uses to choose between
 * starting and stopping. Status panel 0 shows the recorder state and panel 1 the file. The graph
 * and replay commands change the replay bar and the resume button only after their hook reports
 * success.
 */
#include "quirlo/presentation/main_commands.h"

#include <system_error>

#include "quirlo/presentation/file_filter.h"

namespace quirlo::presentation {

namespace fs = std::filesystem;

std::string AppendMissingQuestion(const std::string& path) {
  return "Cannot append because " + path + " does not exist.  " +
         "Would you like to start a new recording?";
}

TMainCommands::TMainCommands(UiService& ui, TMainView& view, fs::path programFolder,
                             TMainHooks hooks)
    : ui_(ui), view_(view), programFolder_(std::move(programFolder)), hooks_(std::move(hooks)) {}

void TMainCommands::SetStatus(int panel, const std::string& text) {
  if (hooks_.setStatus) hooks_.setStatus(panel, text);
}

void TMainCommands::SetRecordingState(bool on) {
  captions_ = RecordingCaptionsFor(on);
  view_.ApplyRecordingCaptions(captions_);
}

// Every CSV dialog opens in DataFolder; the overwrite prompt is requested only where a new
// recording may replace a file.
FileDialogOptions TMainCommands::CsvDialog(const std::string& title, bool overwritePrompt) const {
  FileDialogOptions o;
  o.title = title;
  o.filter = kCsvFilter;
  o.defaultExt = "csv";
  o.initialDir = DataFolder().string();
  o.overwritePrompt = overwritePrompt;
  return o;
}

bool TMainCommands::StartNewRecording(const std::string& path) {
  // Without a recorder nothing is recorded, so the status bar must not claim otherwise.
  if (!hooks_.recordNew || !hooks_.recordNew(path)) return false;
  SetStatus(0, kRecorderRecording);
  SetStatus(1, path);
  return true;
}

void TMainCommands::FileNewExecute() {
  // The button's caption is the recorder's state as the user sees it.
  if (captions_.buttonCaption == kRecordCaption) {
    const auto path = ui_.SaveFileDialog(CsvDialog("Record a new file", true));
    if (!path) return;
    // The settings are saved before recording starts, under the recording's file name with its
    // extension changed to .rcf.
    if (hooks_.saveSettingsAs) hooks_.saveSettingsAs(FileNameOf(ChangeExtension(*path, ".rcf")));
    // The result is not checked here; on failure StartNewRecording has already left the status
    // unchanged.
    StartNewRecording(*path);
  } else if (captions_.buttonCaption == kStopCaption) {
    if (hooks_.recordStop) hooks_.recordStop();
    SetStatus(0, kRecorderStopped);
    SetStatus(1, kUntitledFile);
  }
}

void TMainCommands::FileAppendExecute() {
  const auto path = ui_.SaveFileDialog(CsvDialog("Append to an existing file", false));
  if (!path) return;
  // The error_code overload makes a path that cannot be inspected count as not a regular file
  // instead of throwing.
  std::error_code ec;
  if (fs::is_regular_file(*path, ec)) {
    if (!hooks_.recordAppend || !hooks_.recordAppend(*path)) return;
    SetStatus(0, kRecorderAppending);
    SetStatus(1, *path);
    return;
  }
  // A file that is not there leads to an offer to start a new recording at the same path; Cancel
  // does nothing.
  const MsgResult answer = ui_.MessageBox(AppendMissingQuestion(*path), "File does not exist",
                                          MsgIcon::Question, MsgButtons::OkCancel);
  if (answer == MsgResult::Ok) StartNewRecording(*path);
}

void TMainCommands::FileOpenExecute() {
  FileDialogOptions o = CsvDialog("Open a file", false);
  o.mustExist = true;
  const auto path = ui_.OpenFileDialog(o);
  if (!path) return;
  // Only a failure is reported; a successful open shows nothing further.
  if (!ui_.OpenWithDesktop(*path))
    ui_.MessageBox("Cannot open " + *path + " with the desktop's application for it.",
                   "Edit Saved File", MsgIcon::Error, MsgButtons::Ok);
}

void TMainCommands::FileGraphExecute() {
  // A missing hook or a false result leaves the replay bar and resume button unchanged.
  if (!hooks_.graphSavedFile || !hooks_.graphSavedFile()) return;
  // A graph ends any replay that was running, so its bar goes too.
  view_.ShowReplayBar(false);
  view_.SetResumeEnabled(true);
}

void TMainCommands::FileReplayExecute() {
  if (hooks_.replaySavedFile && hooks_.replaySavedFile()) view_.SetResumeEnabled(true);
}

// The chart is cleared before the display is set running again, so live points are drawn on an
// empty chart; names are rebroadcast after the replay ends.
void TMainCommands::FileResumeExecute() {
  if (hooks_.stopReplay) hooks_.stopReplay();
  if (hooks_.restoreAfterReplay) hooks_.restoreAfterReplay();
  view_.ClearChart();
  if (hooks_.setDisplayRunning) hooks_.setDisplayRunning(true);
  if (hooks_.endReplay) hooks_.endReplay();
  if (hooks_.rebroadcastNames) hooks_.rebroadcastNames();
  view_.ShowReplayBar(false);
  view_.SetResumeEnabled(false);
}

void TMainCommands::TagBtnClick() {
  // The x position is taken before the input dialog opens, so the tag marks when the button was
  // pressed, not when the text was confirmed.
  const double x = view_.LastChartX();
  std::string text;
  // A cancelled dialog or empty text adds no tag anywhere.
  if (!ui_.InputQuery("Event Tag", "Enter a tag for this event.", text) || text.empty()) return;
  if (hooks_.recordTag) hooks_.recordTag(text);
  if (hooks_.addEventTag) hooks_.addEventTag(text, x);
}

void TMainCommands::HelpContentsExecute() {
  const fs::path help = programFolder_ / kHelpFile;
  std::error_code ec;
  // A path that cannot be inspected is reported as not found.
  if (!fs::is_regular_file(help, ec)) {
    ui_.MessageBox("The help file " + help.string() + " could not be found.", "Help",
                   MsgIcon::Error, MsgButtons::Ok);
  } else if (!ui_.OpenWithDesktop(help.string())) {
    ui_.MessageBox("The help file " + help.string() + " could not be opened.", "Help",
                   MsgIcon::Error, MsgButtons::Ok);
  }
}

// The window may always close; the delimiter is written first, then the display's close query
// runs, then chart drawing stops.
bool TMainCommands::CloseQuery() {
  if (hooks_.writeDelimiter) hooks_.writeDelimiter();
  if (hooks_.displayCloseQuery) hooks_.displayCloseQuery();
  if (hooks_.stopChartDrawing) hooks_.stopChartDrawing();
  return true;
}

}  // namespace quirlo::presentation
