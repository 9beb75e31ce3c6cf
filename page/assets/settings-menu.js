// The small menu of the status bar: About, History, Settings and Sign Out.
import { invoke } from './bridge.js';
import { errorMessage } from './errors.js';
import { setHiddenKeepingFocus } from './focus-refuge.js';
import { openHistory } from './history-view.js';
import { openSettings } from './settings-view.js';
import { forgetSignedOutUploads } from './sign-out.js';
import { setFailureStatus, setStatus, showSignIn } from './views.js';

const PRODUCT_AND_VERSION = 'Corvane 1.0.0';

const menu = () => document.getElementById('settings-menu');
const menuButton = () => document.getElementById('menu-button');

// A choice made from the keyboard leaves the focus on the button the menu
// came from.
function setMenuOpen(open) {
  setHiddenKeepingFocus(menu(), !open, menuButton());
  menuButton().setAttribute('aria-expanded', String(open));
}

function closeOnEscape(event) {
  if (event.key !== 'Escape' || menu().hidden) return;
  event.preventDefault();
  setMenuOpen(false);
  menuButton().focus();
}

async function signOut() {
  setMenuOpen(false);
  try {
    await invoke('logout');
  } catch (error) {
    // Still signed in: say so rather than leave the click unanswered.
    setFailureStatus(errorMessage(error) || 'Could not sign out');
    return;
  }
  forgetSignedOutUploads();
  showSignIn();
}

export function registerSettingsMenu() {
  menuButton().addEventListener('click', () => setMenuOpen(menu().hidden));
  menu().addEventListener('keydown', closeOnEscape);
  menuButton().addEventListener('keydown', closeOnEscape);
  document.getElementById('about-button').addEventListener('click', () => {
    setMenuOpen(false);
    setStatus(PRODUCT_AND_VERSION);
  });
  document.getElementById('history-button').addEventListener('click', () => {
    setMenuOpen(false);
    openHistory();
  });
  document.getElementById('settings-button').addEventListener('click', () => {
    setMenuOpen(false);
    openSettings();
  });
  document.getElementById('sign-out-button').addEventListener('click', signOut);
}
