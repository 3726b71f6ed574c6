#pragma once

class QWidget;

// Esc closes the window, as it does a dialog; the main window's helper windows are plain
// windows and get it here. Asking twice for the same window adds nothing.
void closeOnEscape(QWidget *window);
