#pragma once
// The window's side of the window benchmark (document/window_times.h): a heartbeat that measures how
// long the window goes without handling its events (from the tree shown to "Ready" and the
// first page), the stages of the open it watches (the tree shown, the findings in and "Ready"),
// and the page it then asks for. Does nothing unless
// the benchmark's log is set.
namespace tarn::ui {

class CMainFrame;

// Starts the heartbeat for the frame's life.
void StartWindowBenchmark(CMainFrame* frame);

}  // namespace tarn::ui
