// The sign-in form. The page keeps no copy of the credentials: the core
// stores what it needs, and the password field is emptied after success.
import { accountSignedIn, isAnotherAccount } from './account.js';
import { invoke } from './bridge.js';
import { errorMessage } from './errors.js';
import { forgetSignedOutUploads } from './sign-out.js';
import { setLoginError, setLoginInfo, showSignIn } from './views.js';
import { catchUpWithArrivedFiles, enterWorkspace } from './workspace.js';

const SESSION_EXPIRED = 'Your session has expired. Please sign in again.';

const element = (id) => document.getElementById(id);

// Start-up's own check of the session may still be running when the user
// signs in; from then on its answer is stale.
let signInStarted = false;

export function hasSignInStarted() {
  return signInStarted;
}

async function submitSignIn(event) {
  event.preventDefault();
  signInStarted = true;
  const button = element('sign-in');
  const password = element('password');
  setLoginInfo('Signing in...');
  button.disabled = true;
  button.textContent = 'Signing In...';
  try {
    const session = await invoke('login', { email: element('email').value, password: password.value });
    // Another account signing in after the session expired: the first one's
    // batch, queue and offer end as at a sign-out.
    if (isAnotherAccount(session)) forgetSignedOutUploads();
    accountSignedIn(session);
    setLoginInfo('Loading your workspace...');
    await enterWorkspace();
  } catch (error) {
    showSignIn(errorMessage(error) || 'Sign in failed. Please try again.');
    password.focus();
    return;
  } finally {
    button.disabled = false;
    button.textContent = 'Sign In';
  }
  // The form is done once signed in, whatever the batch of files that waited
  // for the sign-in does next: a Sign Out during that batch must find it ready.
  password.value = '';
  setLoginError('');
  await catchUpWithArrivedFiles();
}

// A click would take the focus away from the field the user is typing in.
function keepFocusWhereItIs(event) {
  event.preventDefault();
}

function togglePasswordVisibility() {
  const password = element('password');
  const showing = password.type === 'text';
  // Changing the field's kind may move its caret: put the caret back.
  const { selectionStart, selectionEnd, selectionDirection } = password;
  password.type = showing ? 'password' : 'text';
  password.setSelectionRange(selectionStart, selectionEnd, selectionDirection);
  element('toggle-password').setAttribute('aria-label', showing ? 'Show password' : 'Hide password');
}

export function registerSignInForm() {
  element('login-form').addEventListener('submit', submitSignIn);
  const toggle = element('toggle-password');
  toggle.addEventListener('mousedown', keepFocusWhereItIs);
  toggle.addEventListener('click', togglePasswordVisibility);
}

export function showSessionExpired() {
  showSignIn(SESSION_EXPIRED);
}

// Used at start-up whichever way it ends in the sign-in view. The form is
// usable while start-up runs: an address the user typed meanwhile stays.
export async function prefillSavedEmail() {
  const saved = await invoke('saved_email').catch(() => '');
  const email = element('email');
  if (saved && email.value === '' && !signInStarted) email.value = saved;
}
