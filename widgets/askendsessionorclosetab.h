#pragma once

class QWidget;

// What the user chose when closing a tab whose session is active.
enum class EndSessionChoice
{
    EndSession = 0,
    EndSessionAndCloseTab = 1,
    Cancel = 2,
};

// Asks whether to end the session only or also close the tab; returns an EndSessionChoice value.
int askEndSessionOrCloseTab(QWidget* parent);
