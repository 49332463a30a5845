#pragma once

// The label the mailbox window's notices stand in, above a list or in an empty window: small
// wrapping text on a faint yellow ground, read out as "Notices".

class QLabel;
class QWidget;

namespace letterwise {

QLabel* makeNoticeBand(QWidget* parent);

}  // namespace letterwise
