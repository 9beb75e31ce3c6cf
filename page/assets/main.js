// Start-up: wire every handler, then decide between the two views.
import { accountSignedIn } from './account.js';
import { cancelBatch, cancelFile, pauseBatch, resumeBatch, retryFailed, sendSkippedAnyway, showUploadStatus } from './batch.js';
import { showLeftOutFiles } from './batch-note.js';
import { invoke, listen } from './bridge.js';
import { registerDropActions } from './drop-actions.js';
import { errorMessage } from './errors.js';
import { registerGraphSelector } from './graphs.js';
import { registerHistoryView } from './history-view.js';
import { registerPathIntake, subscribeToOpenedFiles, subscribeToWindowDrops } from './path-intake.js';
import { registerProxySettings } from './proxy-settings.js';
import { registerResumePanel } from './resume-panel.js';
import { registerSettingsMenu } from './settings-menu.js';
import { registerSettingsView } from './settings-view.js';
import { forgetSignedOutUploads } from './sign-out.js';
import { registerSignInProxy } from './sign-in-proxy.js';
import { hasSignInStarted, prefillSavedEmail, registerSignInForm, showSessionExpired } from './signin.js';
import { onRowCancel } from './upload-list.js';
import { recordUploadProgress } from './upload-progress.js';
import { showReadyDropZone, showSignIn } from './views.js';
import { subscribeToWatchedFiles } from './watched-files.js';
import { enterWorkspaceAndCatchUp } from './workspace.js';

async function start() {
  registerSignInForm();
  registerGraphSelector();
  registerPathIntake();
  registerSettingsMenu();
  registerDropActions({
    onCancel: cancelBatch, onPause: pauseBatch, onResume: resumeBatch, onRetry: retryFailed, onSendAnyway: sendSkippedAnyway,
  });
  registerResumePanel();
  registerHistoryView();
  registerSettingsView();
  registerProxySettings();
  registerSignInProxy();
  onRowCancel(cancelFile);

  listen('upload-status', showUploadStatus);
  listen('upload-progress', recordUploadProgress);
  listen('unsupported-files-left-out', showLeftOutFiles);
  listen('signed-out', forgetSignedOutUploads);
  // The tray menu's Pause uploads and Resume uploads.
  listen('pause-uploads', pauseBatch);
  listen('resume-uploads', resumeBatch);
  listen('auth-required', showSessionExpired);
  subscribeToOpenedFiles();
  subscribeToWatchedFiles();
  subscribeToWindowDrops();

  showReadyDropZone();

  await chooseFirstView();
}

// The check of the session can take as long as a connection attempt. The user
// may have signed in through the form meanwhile (the only other way into the
// workspace); that sign-in then decides what is shown, and what they typed
// stays as it is.
async function chooseFirstView() {
  let failureMessage = '';
  try {
    const session = await invoke('check_session');
    if (hasSignInStarted()) return;
    if (session) {
      accountSignedIn(session);
      await enterWorkspaceAndCatchUp();
      return;
    }
  } catch (error) {
    if (hasSignInStarted()) return;
    failureMessage = errorMessage(error);
  }
  await prefillSavedEmail();
  if (hasSignInStarted()) return;
  showSignIn(failureMessage);
}

start();
