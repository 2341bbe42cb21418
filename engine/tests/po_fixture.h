#pragma once
// A file with one X12 interchange, one group and one 850 purchase order bound to
// a small dictionary compiled here: its N1 loop lies in the body (row paths
// B.N1.N1, B.N1.N3), PO1 carries a composite (C001) and a repeating position.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dct_source.h"
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_binding.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"
#include "txn_fixture.h"

inline constexpr char kPoDictionarySource[] = R"(standard X12
version 4010
format 0x500

transaction 850 PO Purchase Order
  row 1 0 ST M 1
  row 1 0 BEG M 1
  row 1 0 REF O 999999
  row 2 1 N1 O 1 loop N1 200
  row 2 1 N3 O 2
  row 2 1 N4 O 1
  row 2 1 PO1 M 1 loop PO1 100000
  row 2 2 PID O 1 loop PID 1000
  row 3 1 CTT O 1 loop CTT 1
  row 3 0 SE M 1
end

segment ST Transaction Set Header
  pos 143 M 1
  pos 329 M 1
end
segment SE Transaction Set Trailer
  pos 96 M 1
  pos 329 M 1
end
segment BEG Beginning Segment for Purchase Order
  pos 353 M 1
  pos 92 M 1
  pos 324 M 1
  pos 328 O 1
  pos 373 M 1
end
segment REF Reference Identification
  pos 128 M 1
  pos 127 C 1
end
segment N1 Name
  pos 98 M 1
  pos 93 C 1
end
segment N3 Address Information
  pos 166 M 1
  pos 166 O 1
end
segment N4 Geographic Location
  pos 19 O 1
end
segment PO1 Baseline Item Data
  pos 350 O 1
  pos 330 M 1
  pos C001 O 1
  pos 235 O 3
end
segment PID Product/Item Description
  pos 349 M 1
end
segment CTT Transaction Totals
  pos 354 M 1
end

element 19 AN 2 30 City Name
end
element 92 ID 2 2 Purchase Order Type Code
  code SA=Stand-alone Order
end
element 93 AN 1 60 Name
end
element 96 N0 1 10 Number of Included Segments
end
element 98 ID 2 3 Entity Identifier Code
  code BT=Bill-to-Party
  code ST=Ship To
end
element 127 AN 1 30 Reference Identification
end
element 128 ID 2 3 Reference Identification Qualifier
  code DP=Department Number
  code IA=Internal Vendor Number
end
element 143 ID 3 3 Transaction Set Identifier Code
  code 850=Purchase Order
end
element 166 AN 1 55 Address Information
end
element 235 ID 2 2 Product/Service ID Qualifier
  code VP=Vendor's (Seller's) Part Number
  code UP=U.P.C. Consumer Package Code
end
element 324 AN 1 22 Purchase Order Number
end
element 328 AN 1 30 Release Number
end
element 329 AN 4 9 Transaction Set Control Number
end
element 330 R 1 15 Quantity Ordered
end
element 349 ID 1 1 Item Description Type
  code F=Free-form
end
element 350 AN 1 20 Assigned Identification
end
element 353 ID 2 2 Transaction Set Purpose Code
  code 00=Original
end
element 354 N0 1 6 Number of Line Items
end
element 355 ID 2 2 Unit or Basis for Measurement Code
  code EA=Each
end
element 373 DT 8 8 Date
end

composite C001 Composite Unit of Measure
  comp 355 M
  comp 350 O
end
)";

// The dictionary above, compiled in memory.
inline std::unique_ptr<CEDIDictionary> CompilePoDictionary(std::string_view source = kPoDictionarySource) {
  dct::Source src;
  std::string error;
  std::vector<unsigned char> image;
  EXPECT_TRUE(dct::ParseSource(source, "po.src", src, error)) << error;
  EXPECT_TRUE(dct::BuildImage(src, "po.src", image, error)) << error;
  auto dict = std::make_unique<CEDIDictionary>();
  EXPECT_TRUE(dict->ReadImage("ansi4010.dct", std::move(image))) << dict->GetLoadError();
  return dict;
}

// Binds each segment of a bound transaction to a row of its definition: the
// next row at or after the previous segment's row with the tag, else the first
// row with the tag. Enough for well-ordered fixtures.
inline void PlaceRows(CEDITxn& txn) {
  CEDIDictTxn* def = DefinitionOf(txn);
  ASSERT_NE(def, nullptr);
  int current = 0;
  for (CEDISeg* seg = txn.GetFirstSegment(); seg; seg = seg->GetNext()) {
    int found = -1;
    for (int pass = 0; pass < 2 && found < 0; ++pass) {
      for (int r = pass == 0 ? current : 0; r < def->GetRowCount(); ++r) {
        if (std::string_view(def->GetRowTag(r)) == seg->GetTag()) {
          found = r;
          break;
        }
      }
    }
    seg->SetRowIndex(found);
    if (found >= 0) current = found;
  }
}

// A file holding one X12 interchange with one group; AddPo adds 850s to it.
struct PoFile {
  std::unique_ptr<CEDIDictionary> dict = CompilePoDictionary();
  CEDIFile file;
  CEDIEnv* env = nullptr;
  CEDIGrp* grp = nullptr;

  PoFile() {
    auto e = std::make_unique<CEDIEnv>();
    SetSyntax(*e, EDIStandard::X12, '*', ':', '~');
    e->Delimiters().repetition = '^';
    env = e.get();
    file.AddEnvelope(std::move(e));
    for (auto [key, value] : {std::pair{EDIKey::kSenderQual, "ZZ"}, {EDIKey::kSenderId, "SENDER"},
                              {EDIKey::kReceiverQual, "ZZ"}, {EDIKey::kReceiverId, "RECEIVER"},
                              {EDIKey::kDate, "261213"}, {EDIKey::kTime, "1030"},
                              {EDIKey::kControl, "000000001"}}) {
      env->SetProperty(key, value);
    }
    auto g = std::make_unique<CEDIGrp>(dict.get(), &env->Delimiters());
    g->SetStandard(EDIStandard::X12);
    for (auto [key, value] : {std::pair{EDIKey::kGroup, "PO"}, {EDIKey::kSender, "SENDER"},
                              {EDIKey::kReceiver, "RECEIVER"}, {EDIKey::kDate, "20261213"},
                              {EDIKey::kTime, "1030"}, {EDIKey::kControl, "1"},
                              {EDIKey::kStandard, "X"}, {EDIKey::kVersion, "004010"}}) {
      g->SetProperty(key, value);
    }
    grp = g.get();
    env->AddGroup(std::move(g));
  }

  // An 850 of the segments (terminator '~'), bound and placed.
  CEDITxn* AddPo(std::string_view segments) {
    auto t = std::make_unique<CEDITxn>("850", dict.get(), &env->Delimiters());
    t->SetStandard(EDIStandard::X12);
    t->SetProperty(EDIKey::kX12RepeatSupport, "1");  // '^' separates repeats
    CEDITxn* txn = t.get();
    AddSegments(*txn, segments);
    const CEDIDictionaryBinder binder(nullptr);
    grp->AddTransaction(std::move(t), CEDIGrp::kDefinitionsOnly, &binder);
    txn->ParseHeader(*txn->GetFirstSegment());
    PlaceRows(*txn);
    return txn;
  }
};

// An 850 with two N1 loops (BT, then ST), two REF segments and one line item.
inline constexpr char kTwoLoopPo[] =
    "ST*850*0001~BEG*00*SA*PO123**20261213~REF*DP*12~REF*IA*V987~"
    "N1*BT*AT&T~N3*1 MAIN ST~N1*ST*<5 DOCKS~N3*2 DOCK RD*SUITE 4~"
    "PO1*1*12*EA:X1*VP^UP~CTT*1~SE*11*0001~";
