// Start-up: wire every handler, then decide between the two views.
import { showUploadStatus } from './batch.js';
import { showLeftOutFiles } from './batch-note.js';
import { invoke, listen } from './bridge.js';
import { errorMessage } from './errors.js';
import { registerGraphSelector } from './graphs.js';
import { registerPathIntake, subscribeToOpenedFiles, subscribeToWindowDrops } from './path-intake.js';
import { registerSettingsMenu } from './settings-menu.js';
import { prefillSavedEmail, registerSignInForm, showSessionExpired } from './signin.js';
import { showReadyDropZone, showSignIn } from './views.js';
import { enterWorkspaceAndCatchUp } from './workspace.js';

async function start() {
  registerSignInForm();
  registerGraphSelector();
  registerPathIntake();
  registerSettingsMenu();

  listen('upload-status', showUploadStatus);
  listen('unsupported-files-left-out', showLeftOutFiles);
  listen('auth-required', showSessionExpired);
  subscribeToOpenedFiles();
  subscribeToWindowDrops();

  showReadyDropZone();

  await chooseFirstView();
}

async function chooseFirstView() {
  let failureMessage = '';
  try {
    if (await invoke('check_session')) {
      await enterWorkspaceAndCatchUp();
      return;
    }
  } catch (error) {
    failureMessage = errorMessage(error);
  }
  await prefillSavedEmail();
  showSignIn(failureMessage);
}

start();
