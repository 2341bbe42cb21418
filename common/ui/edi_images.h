#pragma once
// The 16 x 16 pictures of the EDI trees: interchange, group and transaction, the same three
// with an error mark, then a plain page, an error mark and a flagged (grey) mark.
class wxImageList;

namespace tarn::ui {
// A new image list with the first `count` pictures (at most 9); the caller owns it.
wxImageList* MakeEdiImageList(int count);
}  // namespace tarn::ui
