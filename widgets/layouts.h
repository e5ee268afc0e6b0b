#pragma once

class QHBoxLayout;

// A horizontal box layout with zero contents margins and zero spacing.
QHBoxLayout* createZeroMarginHBoxLayout();
