#pragma once
// X12 text of many small purchase orders, for tests that need a file of some size.
#include <cstdio>
#include <string>

// `interchanges` interchanges of one group with `orders` purchase orders each.
inline std::string ManyX12Orders(int interchanges, int orders) {
  std::string text;
  char line[200];
  for (int i = 1; i <= interchanges; ++i) {
    std::snprintf(line, sizeof line,
                  "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261214*0500*U*00401*%09d*0*P*>~\n"
                  "GS*PO*SENDER*RECEIVER*20261214*0500*%d*X*004010~\n",
                  i, i);
    text += line;
    for (int t = 1; t <= orders; ++t) {
      std::snprintf(line, sizeof line, "ST*850*%04d~\nBEG*00*SA*PO%06d**20261214~\nPO1*1*2*EA*3.5**VN*ITEM%d~\nSE*4*%04d~\n",
                    t % 10000, t, t, t % 10000);
      text += line;
    }
    std::snprintf(line, sizeof line, "GE*%d*%d~\nIEA*1*%09d~\n", orders, i, i);
    text += line;
  }
  return text;
}
