#pragma once

class QWidget;

// What the user chose when closing a tab whose session is active.
enum EndSessionChoice
{
    EndSession = 0,
    EndSessionAndCloseTab = 1,
    CancelClosing = 2,
};

// Asks whether to end the session only or also close the tab; returns an EndSessionChoice value.
int askEndSessionOrCloseTab(QWidget* parent);
