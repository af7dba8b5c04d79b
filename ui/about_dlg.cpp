/*
 * Ties the About box to its dialog template; CDialog does the rest.
 */
#include "ui/about_dlg.h"

#include "res/resource_ids.h"

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(res::IDD_ABOUTBOX, parent) {}

CAboutDlg::~CAboutDlg() = default;
