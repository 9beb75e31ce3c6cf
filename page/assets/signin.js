// The sign-in form. The page keeps no copy of the credentials: the core
// stores what it needs, and the password field is emptied after success.
import { invoke } from './bridge.js';
import { errorMessage } from './errors.js';
import { setLoginError, setLoginInfo, showSignIn } from './views.js';
import { enterWorkspaceAndCatchUp } from './workspace.js';

const SESSION_EXPIRED = 'Your session has expired. Please sign in again.';

const element = (id) => document.getElementById(id);

async function submitSignIn(event) {
  event.preventDefault();
  const button = element('sign-in');
  const password = element('password');
  setLoginInfo('Signing in...');
  button.disabled = true;
  button.textContent = 'Signing In...';
  try {
    await invoke('login', { email: element('email').value, password: password.value });
    setLoginInfo('Loading your workspace...');
    await enterWorkspaceAndCatchUp();
    password.value = '';
    setLoginError('');
  } catch (error) {
    showSignIn(errorMessage(error) || 'Sign in failed. Please try again.');
    password.focus();
  } finally {
    button.disabled = false;
    button.textContent = 'Sign In';
  }
}

function togglePasswordVisibility() {
  const password = element('password');
  const showing = password.type === 'text';
  password.type = showing ? 'password' : 'text';
  element('toggle-password').setAttribute('aria-label', showing ? 'Show password' : 'Hide password');
}

export function registerSignInForm() {
  element('login-form').addEventListener('submit', submitSignIn);
  element('toggle-password').addEventListener('click', togglePasswordVisibility);
}

export function showSessionExpired() {
  showSignIn(SESSION_EXPIRED);
}

// Used at start-up whichever way it ends in the sign-in view.
export async function prefillSavedEmail() {
  const saved = await invoke('saved_email').catch(() => '');
  if (saved) element('email').value = saved;
}
