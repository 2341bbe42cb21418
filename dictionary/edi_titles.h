#pragma once
// Transaction titles from the data folder's title tables ("subtypes.map", "reflocs.map",
// "custreflocs.map"), which the dictionary manager holds.

#include <string>

class CEDIDictionaryManager;
class CEDITxn;

// Title and subtype of a transaction from the tables and its segments; each is left unchanged
// when nothing gives it. A null specification uses the tables' reference locations (the
// custom ones before the standard ones); without tables only a given specification and the
// EDIFACT default ("BGM02") are tried.
void BuildTransactionTitle(const CEDIDictionaryManager* tables, const CEDITxn& txn, std::string& title,
                           std::string& subtype, const char* specification);
