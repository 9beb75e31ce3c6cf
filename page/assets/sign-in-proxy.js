// The proxy's settings before a sign-in. The proxy is the machine's choice,
// followed from the start: an office proxy that cannot be reached from home
// fails every sign-in, so it must be changeable without one. The core lets
// this one setting be read and changed while nobody is signed in.
import { invoke } from './bridge.js';
import { errorMessage } from './errors.js';
import { placeProxyGroup, showProxyChoice, showProxyError } from './proxy-settings.js';
import { isSignInProxyShown, showSignInForm, showSignInProxyView } from './views.js';

const element = (id) => document.getElementById(id);

// Each answer is numbered: only the latest one is shown.
let answers = 0;

async function readKeptChoice() {
  const answer = ++answers;
  try {
    const settings = await invoke('get_settings');
    if (answer === answers && isSignInProxyShown()) showProxyChoice(settings?.proxy);
  } catch (error) {
    if (answer === answers && isSignInProxyShown()) showProxyError(errorMessage(error) || 'Could not read the proxy setting');
  }
}

// A refused choice is told, and the view shows the one the core kept again,
// as the settings view does.
async function saveProxy(proxy) {
  showProxyError('');
  const answer = ++answers;
  try {
    const settings = await invoke('update_settings', { changes: { proxy } });
    if (answer === answers && isSignInProxyShown()) showProxyChoice(settings?.proxy);
  } catch (error) {
    if (answer !== answers || !isSignInProxyShown()) return;
    showProxyError(errorMessage(error) || 'Could not save the setting');
    readKeptChoice();
  }
}

function openProxySettings() {
  placeProxyGroup(element('sign-in-proxy-view'), saveProxy);
  showProxyError('');
  showProxyChoice(undefined);
  showSignInProxyView();
  element('sign-in-proxy-back').focus();
  readKeptChoice();
}

function backToSignIn() {
  showSignInForm();
}

function leaveOnEscape(event) {
  if (event.key !== 'Escape' || event.defaultPrevented || !isSignInProxyShown()) return;
  event.preventDefault();
  backToSignIn();
}

export function registerSignInProxy() {
  element('sign-in-proxy-button').addEventListener('click', openProxySettings);
  element('sign-in-proxy-back').addEventListener('click', backToSignIn);
  document.addEventListener('keydown', leaveOnEscape);
}
