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

export function setStatus(text) {
  element('status-text').textContent = text;
}

export function setDropZone(state, title, subtitle) {
  element('drop-zone').dataset.state = state;
  element('drop-title').textContent = title;
  element('drop-subtitle').textContent = subtitle;
}

export function showReadyDropZone() {
  setDropZone('ready', 'Drop files here', readySubtitle);
}
