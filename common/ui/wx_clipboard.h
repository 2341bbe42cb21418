#pragma once
// The system clipboard through wxWidgets, for CopyTextToClipboard and PasteTextFromClipboard.
// Text crosses as Latin-1 bytes.
namespace tarn {
class IClipboard;
// The one wx clipboard object (installed with SetClipboard at start).
IClipboard* GetWxClipboard();
}  // namespace tarn
