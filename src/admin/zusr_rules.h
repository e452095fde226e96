#pragma once

class TdbOClientDataset;

// Rules of the user table ML_USR.
namespace TUserRules {
// SUPERVISOR can never be deleted.
void BeforeDelete(TdbOClientDataset& user);
void Install(TdbOClientDataset& user);
}  // namespace TUserRules
