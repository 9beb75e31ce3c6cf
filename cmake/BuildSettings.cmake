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
