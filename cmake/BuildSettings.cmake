# Values fixed when the program is built. They reach the code through a
# generated header; the backend address alone may be overridden at run time
# by the CORVANE_API_BASE_URL environment variable.
set(CORVANE_API_BASE_URL_DEFAULT "https://api.corvane.io" CACHE STRING
    "Backend base URL used when CORVANE_API_BASE_URL is not set")
set(CORVANE_AUTH_BASE_URL "https://auth.corvane.io" CACHE STRING
    "Base URL of the outside authentication service")
# A stand-in that only the development server accepts; a release package is
# built with the real key (scripts/package.sh refuses the stand-in).
set(CORVANE_DEVELOPMENT_ANON_KEY "corvane-development-anon-key")
set(CORVANE_AUTH_ANON_KEY "${CORVANE_DEVELOPMENT_ANON_KEY}" CACHE STRING
    "Public anonymous key sent to the authentication service (never logged)")
set(CORVANE_WEB_APP_URL "https://app.corvane.io" CACHE STRING
    "Address of the web application linked from the sign-in view")
# Whether the web engine may open a remote debugging (DevTools) port when a
# launch asks for one. Whoever connects to that port drives the page, and
# through it every command of the core, as the user; any local user can. The
# end-to-end tests and the development scripts need it, so the development
# presets turn it on; a package leaves it off and then opens no port.
option(CORVANE_ALLOW_REMOTE_DEBUGGING
       "Let the app open a remote debugging port when asked (development and test builds only)" OFF)
if(CORVANE_ALLOW_REMOTE_DEBUGGING)
  set(CORVANE_ALLOWS_REMOTE_DEBUGGING_CXX true)
else()
  set(CORVANE_ALLOWS_REMOTE_DEBUGGING_CXX false)
endif()
