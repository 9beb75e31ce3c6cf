// Switching between the views and writing the small shared displays: the
// sign-in message line, the status line and the drop zone. Once signed in,
// the upload view, the history view and the settings view take turns above
// one status bar.
import { readySubtitle } from './file-types.js';
import { moveFocusOutOf } from './focus-refuge.js';
import { uiState } from './state.js';

const element = (id) => document.getElementById(id);

export function showSignIn(message = '') {
  uiState.appReady = false;
  // Whoever signs in next starts from the upload view.
  showUploadView();
  // Start-up's check of the session may end while the user is changing the
  // proxy: they stay there, and find the message on going back.
  const changingProxy = isSignInProxyShown();
  element('drop-view').hidden = true;
  element('login-view').hidden = false;
  setLoginError(message);
  if (changingProxy) return;
  showSignInForm();
  const email = element('email');
  (email.value ? element('password') : email).focus();
}

// The proxy's settings take the sign-in form's place: a proxy that cannot be
// reached fails every sign-in until it is changed.
export function showSignInProxyView() {
  element('login-body').hidden = true;
  element('sign-in-proxy-button').hidden = true;
  element('sign-in-proxy-view').hidden = false;
}

// The focus, if it was in the proxy's settings, goes back to the button that
// opened them.
export function showSignInForm() {
  element('login-body').hidden = false;
  element('sign-in-proxy-button').hidden = false;
  moveFocusOutOf(element('sign-in-proxy-view'), element('sign-in-proxy-button'));
  element('sign-in-proxy-view').hidden = true;
}

export function isSignInProxyShown() {
  return !element('login-view').hidden && !element('sign-in-proxy-view').hidden;
}

export function showWorkspace() {
  element('login-view').hidden = true;
  element('drop-view').hidden = false;
  uiState.appReady = true;
}

export function isWorkspaceShown() {
  return !element('drop-view').hidden;
}

const OTHER_VIEWS = ['history-view', 'settings-view'];

function showOtherView(shownId) {
  element('upload-view').hidden = true;
  for (const id of OTHER_VIEWS) element(id).hidden = id !== shownId;
}

export function showHistoryView() {
  showOtherView('history-view');
}

export function showSettingsView() {
  showOtherView('settings-view');
}

// The focus, if it was in the view that goes, goes to the drop zone.
export function showUploadView() {
  element('upload-view').hidden = false;
  for (const id of OTHER_VIEWS) {
    moveFocusOutOf(element(id));
    element(id).hidden = true;
  }
}

export function isHistoryShown() {
  return !element('history-view').hidden;
}

export function isSettingsShown() {
  return !element('settings-view').hidden;
}

export function setLoginError(text) {
  setLoginMessage(text, 'error');
}

export function setLoginInfo(text) {
  setLoginMessage(text, 'info');
}

function setLoginMessage(text, kind) {
  const line = element('login-error');
  line.textContent = text;
  line.hidden = text === '';
  line.dataset.kind = kind;
}

// What the status line shows, as { text(), kind }: a countdown is worked out
// afresh whenever it is shown. Null until the page first writes the line.
let shownStatus = null;

function showStatus(status) {
  shownStatus = status;
  const line = element('status-text');
  line.textContent = status.text();
  line.dataset.kind = status.kind;
}

// kind: 'error' marks a failure.
export function setStatus(text, kind = 'ready') {
  showStatus({ text: () => text, kind });
}

export function setFailureStatus(text) {
  setStatus(text, 'error');
}

// textFor(seconds): the text while that many seconds are left until `until`.
// It is written once, not each second: the line is read out when it changes.
export function setCountdownStatus(until, textFor) {
  showStatus({ text: () => textFor(Math.ceil((until - Date.now()) / 1000)), kind: 'ready' });
}

// For a failure that needs no lasting place: the line shows its earlier text
// again, a countdown with the time left then, unless something newer has
// replaced the failure in the meantime.
export function setFailureStatusBriefly(text, ms) {
  const line = element('status-text');
  const earlierText = line.textContent;
  const earlier = shownStatus ?? { text: () => earlierText, kind: line.dataset.kind };
  setFailureStatus(text);
  const failure = shownStatus;
  setTimeout(() => {
    if (shownStatus === failure) showStatus(earlier);
  }, ms);
}

const READY_DISPLAY = { state: 'ready', title: 'Drop files here', subtitle: readySubtitle };

// The hover look of a drag only covers the display of the page or the batch
// for as long as the drag lasts; this is what it covers.
let displayUnderDrag = READY_DISPLAY;
let pendingReturnToReady = null;

export function setDropZone(state, title, subtitle) {
  // Whatever is shown now outdates a return to rest planned for an earlier display.
  clearTimeout(pendingReturnToReady);
  pendingReturnToReady = null;
  if (state !== 'active') displayUnderDrag = { state, title, subtitle };
  const zone = element('drop-zone');
  zone.dataset.state = state;
  // The zone is named by what it shows, not by what it showed at first.
  zone.setAttribute('aria-label', title);
  element('drop-title').textContent = title;
  const subtitleElement = element('drop-subtitle');
  subtitleElement.textContent = subtitle;
  // A long name or message is cut to fit; the tooltip has it whole.
  subtitleElement.title = subtitle;
}

function showDisplay({ state, title, subtitle }) {
  setDropZone(state, title, subtitle);
}

export function showReadyDropZone() {
  showDisplay(READY_DISPLAY);
}

export function returnToReadyDropZoneAfter(ms) {
  pendingReturnToReady = setTimeout(showReadyDropZone, ms);
}

export function showDisplayUnderDrag() {
  showDisplay(displayUnderDrag);
}
