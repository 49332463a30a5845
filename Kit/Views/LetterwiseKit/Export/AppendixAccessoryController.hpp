#pragma once

// The print dialog's "Message inspector" tab: one checkbox that lays the pages being printed
// out again with or without the inspector appendix, so the page count the dialog offers
// follows it.

#include <QWidget>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "LetterwiseKit/Export/PrintPagesView.hpp"

class QCheckBox;

namespace letterwise {

class AppendixAccessoryController : public QWidget {
 public:
  struct SummaryItem {
    std::string name;
    std::string description;

    friend bool operator==(const SummaryItem&, const SummaryItem&) = default;
  };

  // The pages must outlive the controller. Takes its state from the pages.
  explicit AppendixAccessoryController(PrintPagesView& pages, QWidget* parent = nullptr);

  QCheckBox* checkbox() const { return checkbox_; }
  PrintPagesView& pages() const { return *pages_; }

  bool includeAppendix() const { return includeAppendix_; }
  // Also sets the pages' own, which lays them out again when it changed.
  void setIncludeAppendix(bool include);
  // Called after every change of includeAppendix.
  std::function<void(bool)> onChange;

  // What the checkbox does when the user clicks it.
  void toggled(bool checked);

  // The line a print summary shows for the tab.
  std::vector<SummaryItem> localizedSummaryItems() const;
  // The values a preview of the pages follows.
  static std::set<std::string> keyPathsForValuesAffectingPreview();

 private:
  PrintPagesView* pages_;
  QCheckBox* checkbox_;
  bool includeAppendix_;
};

}  // namespace letterwise
