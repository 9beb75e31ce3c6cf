// Switching between the two views and writing the small shared displays:
// the sign-in message line, the status line and the drop zone.
import { readySubtitle } from './file-types.js';
import { uiState } from './state.js';

const element = (id) => document.getElementById(id);

export function showSignIn(message = '') {
  uiState.appReady = false;
  element('drop-view').hidden = true;
  element('login-view').hidden = false;
  setLoginError(message);
  const email = element('email');
  (email.value ? element('password') : email).focus();
}

export function showWorkspace() {
  element('login-view').hidden = true;
  element('drop-view').hidden = false;
  uiState.appReady = true;
}

export function isWorkspaceShown() {
  return !element('drop-view').hidden;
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

// kind: 'error' marks a failure, so that a brief one can tell whether it is
// still the text shown.
export function setStatus(text, kind = 'ready') {
  const line = element('status-text');
  line.textContent = text;
  line.dataset.kind = kind;
}

export function setFailureStatus(text) {
  setStatus(text, 'error');
}

// For a failure that needs no lasting place: the line shows its earlier text
// again, unless something newer has replaced the failure in the meantime.
export function setFailureStatusBriefly(text, ms) {
  const line = element('status-text');
  const earlier = { text: line.textContent, kind: line.dataset.kind };
  setFailureStatus(text);
  setTimeout(() => {
    if (line.textContent === text && line.dataset.kind === 'error') setStatus(earlier.text, earlier.kind);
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
