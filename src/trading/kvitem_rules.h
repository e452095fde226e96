#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

#include "forms/zdtl_rules.h"

// One type list as the item window shows it: codes and names side by side,
// one entry per value, and the pair currently shown.
struct TItemTypeList {
  QString name;                 // VTYPE: "物品类型", "颜色", "单位", "仓库编号"
  QString codeField, nameField;  // item columns it fills
  QStringList codes, names;
  QString shownCode, shownName;  // what the pair shows; copied into the item on save
};

// Entry rules of "KVITEM": one item of kvitem. A new or copied item takes a
// new "itemno" key and is open; items are never deleted, only cancelled.
class TKvItemDtlRules : public TDtlMasRules {
 public:
  explicit TKvItemDtlRules(KvContext context);
  static const KvTextTable& Texts();

  enum List { ItemType = 0, Colour, Unit, Warehouse, ListCount };
  const TItemTypeList& TypeList(int list) const { return lists_[list]; }

  // All four lists in one call of sp_getkvtype('ALL','ALL'); rows of other
  // lists are ignored.
  void LoadTypeLists();
  // Reloads one list (sp_getkvtype(name,'ALL')) and shows again the code
  // that was shown, with its name from the reloaded list.
  void ReloadTypeList(int list);
  // The user chose entry `index` of a list's names.
  void SelectType(int list, int index);
  // Pairs for the action: the "000" entry (else the first, else nothing)
  // for a new item, the stored code and name otherwise.
  void ShowTypesOfRecord();
  // Position of `code` in a list, -1 when absent.
  int IndexOfCode(int list, const QString& code) const;

  QStringList MasterReadOnlyFields() const override;
  // After the base's own step: the shown pairs go into the item, then the
  // checks (number, name, on insert a number not used yet).
  void DtlBeforePost() override;
  bool Valid_dodel() override;
  void CopyMasterFieldProcess() override;

 private:
  void fill(const QString& sql, int onlyList);
  TItemTypeList lists_[ListCount];
};
