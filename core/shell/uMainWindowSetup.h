#pragma once

class TdmMain;
class TfrmMDIMain;

// Wires the main window as the program runs it: the data module's link to the window,
// the logged-in user's rights, the login dialog, the end of a session, the menus'
// translation after each login, the connection check of the menus and the Edit menu's
// filter dialog. The program and its tests build the window through this one routine.
void SetupMainWindow(TfrmMDIMain &frmMDIMain, TdmMain &dm);
