/*
 * Fills a main window from the request inside an offscreen session and returns its picture as PNG
 * bytes. The window has to exist before its controls are written, and its state has to be complete
 * before the capture.
 */
#include "ui/plot_image.h"

#include "inversion/fit_columns.h"
#include "platform/offscreen_session.h"
#include "platform/seams.h"
#include "res/resource_ids.h"
#include "ui/leaf_app.h"
#include "ui/leaf_dlg.h"
#include "ui/parameter_controls.h"

namespace ui {

std::string plotImagePng(const PlotImageRequest& request) {
    platform::OffscreenSession session;
    CLeafApp app;
    CLeafDlg window;
    if (!window.Create()) return {};
    window.parameters = request.parameters;
    window.resultPath = request.resultPath;
    window.results = request.results;
    window.plotMaximum = request.plotMaximum;
    if (request.french) window.SendMessageA(WM_COMMAND, MAKEWPARAM(res::IDC_LANGUAGE, BN_CLICKED));
    window.measured = request.measured;
    window.plotBands = request.bands;
    window.UpdatePanel();
    // Must follow UpdatePanel, which writes the panel format into these same controls and would
    // overwrite the fitted values.
    if (request.fitted)
        for (const ParameterControls& row : kParameterControls) {
            const foliara::ParameterInfo& info = *foliara::findParameter(row.field);
            window.GetDlgItem(row.ids.value)->SetWindowText(foliara::shownValue(request.parameters.*info.member));
        }
    return platform::seams::windowImagePng(window);
}

}  // namespace ui
