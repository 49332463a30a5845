#pragma once

// The panels around printing and PDF export: the save dialog of "Export as PDF…" with its
// appendix checkbox, the print dialog with the "Message inspector" tab, and the alert of a
// failed export. Each runs window-modal on a window, or application-modal without one.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/Export/MessageExport.hpp"
#include "LetterwiseKit/Settings/Store/UserSettings.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"

class QCheckBox;
class QFileDialog;
class QMessageBox;
class QPrintDialog;
class QPrinter;
class QWidget;

namespace letterwise {

class AppendixAccessoryController;

struct ExportPanels {
  // Kept for the settings' sake; Qt's own save dialog always shows its folder browser.
  static constexpr std::string_view expandedStateKey = "NSNavPanelExpandedStateForSaveMode";
  static constexpr int accessoryMargin = 20;

  struct SavePanel {
    QFileDialog* panel;
    QCheckBox* appendix;
  };
  struct Accessory {
    QWidget* view;
    QCheckBox* checkbox;
  };
  struct PrintPanel {
    QPrintDialog* panel;
    AppendixAccessoryController* accessory;
  };

  // The user's settings of the application, where the expanded state is kept.
  static UserSettings standardDefaults();

  // Calls the completion exactly once: with the chosen file and the checkbox's state, or with
  // nothing when the user cancelled.
  static void save(const MessageExport::Request& request, QWidget* window,
                   std::function<void(std::optional<MessageExport::Choice>)> completion);
  static SavePanel makeSavePanel(const MessageExport::Request& request, const UserSettings& defaults,
                                 QWidget* parent = nullptr);
  static Accessory appendixAccessory();

  // The print dialog for the printer, with the tab that includes the appendix in the pages.
  static PrintPanel makePrintPanel(QPrinter& printer, PrintPagesView& pages, QWidget* parent = nullptr);
  // Shows the print dialog and prints the pages the user chose; the print system reports its
  // own failures.
  static void print(PrintPagesView& pages, const MessageExport::Operation& operation, QWidget* window);

  // The alert of a failed export: shown on the window and returned (it goes when closed), or
  // run to its end without one.
  static QMessageBox* failed(const UserMessage& message, QWidget* window);
  // The alert's text below its headline: the reason and the next step.
  static std::string informativeText(const UserMessage& message);
};

}  // namespace letterwise
