# cmake -DLOGO=<logo svg> -DTEMPLATE=<app-icon.svg.in> -DOUTPUT=<svg> -P make-app-icon.cmake
# The launcher's icon is drawn from the page's logo, so the two never drift
# apart: the logo's drawing goes into the icon's square as it is.
file(READ "${LOGO}" logo)
string(FIND "${logo}" "<svg" root_start)
string(SUBSTRING "${logo}" ${root_start} -1 logo)
string(FIND "${logo}" ">" root_open_end)
math(EXPR body_start "${root_open_end} + 1")
string(SUBSTRING "${logo}" ${body_start} -1 logo)
string(FIND "${logo}" "</svg>" root_close REVERSE)
if(root_start EQUAL -1 OR root_close EQUAL -1)
  message(FATAL_ERROR "${LOGO} is not an SVG drawing")
endif()
string(SUBSTRING "${logo}" 0 ${root_close} LOGO_BODY)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
