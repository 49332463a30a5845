#pragma once

// The one choice the settings show for .eml files: which application opens them and whose
// preview the Space bar shows, offered together, with one status line for both requests. All of
// it is read from the two models; the only state of its own is a Space bar switch that waits
// until the double-click change has really been applied.

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "LetterwiseKit/EmlHandling/EmlHandling.hpp"
#include "LetterwiseKit/EmlHandling/QuickLookSwitch.hpp"
#include "LetterwiseKit/Settings/StatusLineKind.hpp"

namespace letterwise {

class EmlChoiceModel : public std::enable_shared_from_this<EmlChoiceModel> {
 public:
  struct OpensOther {
    std::string name;
    friend bool operator==(const OpensOther&, const OpensOther&) = default;
  };
  struct OpensLetterwise {
    friend bool operator==(const OpensLetterwise&, const OpensLetterwise&) = default;
  };
  struct OpensNone {
    friend bool operator==(const OpensNone&, const OpensNone&) = default;
  };
  using Opens = std::variant<OpensOther, OpensLetterwise, OpensNone>;

  enum class Previews { letterwise, mail, unknown };
  enum class State { letterwise, mail, split };
  enum class PreviewLock { managed, notInThisBuild };

  struct Status {
    std::string text;  // empty: nothing to show
    std::optional<std::string> detail;
    StatusLineKind kind = StatusLineKind::progress;
    friend bool operator==(const Status&, const Status&) = default;
  };

  // Takes over both models' change callbacks. No switch model: this installation has no
  // Space bar switch.
  static std::shared_ptr<EmlChoiceModel> make(std::shared_ptr<EmlHandlingModel> eml,
                                              std::shared_ptr<QuickLookSwitchModel> quickLook);
  EmlChoiceModel(const EmlChoiceModel&) = delete;
  EmlChoiceModel& operator=(const EmlChoiceModel&) = delete;

  const EmlHandlingModel& eml() const { return *eml_; }
  const QuickLookSwitchModel* quickLook() const { return quickLook_.get(); }

  // Called after every change of either part.
  std::function<void()> onChange;

  void refresh();
  Opens opens() const;
  Previews previews() const;
  std::optional<PreviewLock> previewLock() const;
  State state() const;
  bool offersUseLetterwise() const;
  bool offersUseMail() const;
  // Whether there is an app to give double-clicks back to: another app that has them now, or
  // the one that had them before.
  bool hasReturnTarget() const;
  std::string returnName() const;
  std::string useMailTitle() const;
  // Choosing this application makes the system confirm (true unless it already opens .eml).
  bool useLetterwiseAsksMacOS() const;
  bool useMailAsksMacOS() const;

  void useLetterwise(UserClick click);
  void useMail(UserClick click);
  void setPreview(Previews previews, UserClick click);
  void setOpensInLetterwise(bool opens, UserClick click);

  // The one status line of both requests, in the system's words on Linux.
  Status statusLine() const;
  static std::string failureLine(const QuickLookSwitchModel::Failure& failure,
                                 std::optional<QuickLookSwitchModel::Standing> standing);

 private:
  struct Pending {
    QLSwitchRequest request;
    UserClick click;
  };

  EmlChoiceModel(std::shared_ptr<EmlHandlingModel> eml, std::shared_ptr<QuickLookSwitchModel> quickLook);
  void wire();
  std::optional<QLSwitchRequest> previewWants(QLSwitchRequest request) const;
  void sendSwitch(std::optional<QLSwitchRequest> request, UserClick click);
  // Sends `preview` at once when double-click already opens as wanted, else asks for the
  // double-click change and keeps `preview` to send once that change is applied.
  void use(bool letterwise, QLSwitchRequest preview, UserClick click);
  bool opensLetterwise() const;
  void changed();

  std::shared_ptr<EmlHandlingModel> eml_;
  std::shared_ptr<QuickLookSwitchModel> quickLook_;
  std::optional<Pending> pending_;
};

}  // namespace letterwise
