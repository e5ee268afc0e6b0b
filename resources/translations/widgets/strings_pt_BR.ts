<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation>Sobre</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Versão: %1</translation>
    </message>
    <message>
        <source>© %1 %2. All rights reserved.</source>
        <translation>© %1 %2. Todos os direitos reservados.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>DeveloperSettingsDialog</name>
    <message>
        <source>Environment</source>
        <translation>Ambiente</translation>
    </message>
    <message>
        <source>Production</source>
        <translation>Produção</translation>
    </message>
    <message>
        <source>Stage</source>
        <translation>Homologação</translation>
    </message>
    <message>
        <source>Development</source>
        <translation>Desenvolvimento</translation>
    </message>
    <message>
        <source>Integration</source>
        <translation>Integração</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Personalizado</translation>
    </message>
    <message>
        <source>Site:</source>
        <translation>Site:</translation>
    </message>
    <message>
        <source>Sessions backend:</source>
        <translation>Back-end de sessões:</translation>
    </message>
    <message>
        <source>Dorrick:</source>
        <translation>Dorrick:</translation>
    </message>
    <message>
        <source>pellar</source>
        <translation>pellar</translation>
    </message>
    <message>
        <source>Save/restore geometry on exit/startup</source>
        <translation>Salvar/restaurar a geometria ao sair/iniciar</translation>
    </message>
    <message>
        <source>Main Window:</source>
        <translation>Janela principal:</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Outros</translation>
    </message>
    <message>
        <source>AccessToken:</source>
        <translation>Token de acesso:</translation>
    </message>
</context>
<context>
    <name>LoadingWidgetVindle</name>
    <message>
        <source>Loading application...</source>
        <translation>Carregando o aplicativo...</translation>
    </message>
    <message>
        <source>Creating session...</source>
        <translation>Criando a sessão...</translation>
    </message>
</context>
<context>
    <name>LoadingWidgetXQZ</name>
    <message>
        <source>Loading application...</source>
        <translation>Carregando o aplicativo...</translation>
    </message>
    <message>
        <source>Creating session...</source>
        <translation>Criando a sessão...</translation>
    </message>
</context>
<context>
    <name>LoginWidget</name>
    <message>
        <source>You are not signed in to the desktop console.</source>
        <translation>Você não está conectado ao console da área de trabalho.</translation>
    </message>
    <message>
        <source>Something went wrong. Try again.</source>
        <translation>Algo deu errado. Tente novamente.</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Entrar</translation>
    </message>
    <message>
        <source>You are not signed in to the Ridivav Zeruvev.</source>
        <translation>Você não está conectado ao Ridivav Zeruvev.</translation>
    </message>
</context>
<context>
    <name>ProxyCredentialsDialog</name>
    <message>
        <source>Enter proxy credentials</source>
        <translation>Insira as credenciais do proxy</translation>
    </message>
    <message>
        <source>Enter your user name and password for the proxy server: %1:%2 (%3).</source>
        <translation>Insira seu nome de usuário e sua senha para o servidor proxy: %1:%2 (%3).</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>Usuário:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Senha:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>The proxy server refused the user name or password. Enter them again.</source>
        <translation>O servidor proxy recusou o nome de usuário ou a senha. Digite-os novamente.</translation>
    </message>
</context>
<context>
    <name>PellarAboutDialog</name>
    <message>
        <source>About</source>
        <translation>Sobre</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Versão: %1</translation>
    </message>
    <message>
        <source>Third-party licenses</source>
        <translation>Licenças de terceiros</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>© %1 %2. All rights reserved.</source>
        <translation>© %1 %2. Todos os direitos reservados.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>This session is active. Do you want to close the tab, or just end the session and keep the tab open?</source>
        <translation>Esta sessão está ativa. Deseja fechar a guia ou apenas encerrar a sessão e manter a guia aberta?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>End session and Close tab</source>
        <translation>Encerrar sessão e fechar guia</translation>
    </message>
    <message>
        <source>End session</source>
        <translation>Encerrar sessão</translation>
    </message>
</context>
<context>
    <name>ScreenChoosingDialog</name>
    <message>
        <source>Choose screen to share</source>
        <translation>Escolher a tela para compartilhar</translation>
    </message>
    <message>
        <source>Select the screen you want to share with the end-user.</source>
        <translation>Selecione a tela que você deseja compartilhar com o usuário final.</translation>
    </message>
    <message>
        <source>Available Screens</source>
        <translation>Telas disponíveis</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Compartilhar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Toggle chat window</source>
        <translation>Mostrar/ocultar janela de chat</translation>
    </message>
    <message>
        <source>FullScreen on/off</source>
        <translation>Tela cheia ligada/desligada</translation>
    </message>
    <message>
        <source>Take snapshot</source>
        <translation>Capturar instantâneo</translation>
    </message>
    <message>
        <source>Send Ctrl+Alt+Del</source>
        <translation>Enviar Ctrl+Alt+Del</translation>
    </message>
    <message>
        <source>End session</source>
        <translation>Encerrar sessão</translation>
    </message>
    <message>
        <source>Quality indicator</source>
        <translation>Indicador de qualidade</translation>
    </message>
    <message>
        <source>English (US)</source>
        <translation>Inglês (EUA)</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Alemão</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Espanhol</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Francês</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italiano</translation>
    </message>
    <message>
        <source>Brazilian Portuguese</source>
        <translation>Português do Brasil</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Preferências</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Geral</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Teclado</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Entrar</translation>
    </message>
    <message>
        <source>Signed in as:</source>
        <translation>Conectado como:</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>Downloads folder:</source>
        <translation>Pasta de downloads:</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Procurar</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Tema</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Claro</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Escuro</translation>
    </message>
    <message>
        <source>Keyboard layout</source>
        <translation>Layout do teclado</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>Local</translation>
    </message>
    <message>
        <source>Remote</source>
        <translation>Remoto</translation>
    </message>
    <message>
        <source>Host Key</source>
        <translation>Tecla de host</translation>
    </message>
    <message>
        <source>Add host key combination to release focus from remote computer back to the local machine.</source>
        <translation>Adicione uma combinação de tecla de host para devolver o foco do computador remoto à máquina local.</translation>
    </message>
    <message>
        <source>Host key combination:</source>
        <translation>Combinação de tecla de host:</translation>
    </message>
    <message>
        <source>Disable host key</source>
        <translation>Desativar a tecla de host</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Redefinir</translation>
    </message>
    <message>
        <source>Reset host key to default value</source>
        <translation>Redefinir a tecla de host para o valor padrão</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Desativada</translation>
    </message>
    <message>
        <source>Delete shortcut</source>
        <translation>Excluir atalho</translation>
    </message>
    <message>
        <source>Reset shortcut to default value</source>
        <translation>Redefinir o atalho para o valor padrão</translation>
    </message>
    <message>
        <source>Select folder</source>
        <translation>Selecionar pasta</translation>
    </message>
    <message>
        <source>%1 is already the shortcut of &quot;%2&quot;.</source>
        <translation>%1 já é o atalho de &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>%1 cannot be written. Choose a folder where files can be saved.</source>
        <translation>Não é possível gravar em %1. Escolha uma pasta onde os arquivos possam ser salvos.</translation>
    </message>
</context>
<context>
    <name>SideBarSwitcherWidget</name>
    <message>
        <source>Sessions</source>
        <translation>Sessões</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
</context>
<context>
    <name>StyledMessageWidget</name>
    <message>
        <source>Looks like there is something wrong with your network connection. Please check your network and try again.</source>
        <translation>Parece que há algo errado com sua conexão de rede. Verifique sua rede e tente novamente.</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Tentar novamente</translation>
    </message>
    <message>
        <source>Signing in to the proxy server was cancelled. The proxy server requires a user name and password: try again to enter them.</source>
        <translation>O login no servidor proxy foi cancelado. O servidor proxy exige um nome de usuário e uma senha: tente novamente para digitá-los.</translation>
    </message>
    <message>
        <source>The server refused the connection. It may be down or restarting: please try again later.</source>
        <translation>O servidor recusou a conexão. Ele pode estar fora do ar ou reiniciando: tente novamente mais tarde.</translation>
    </message>
    <message>
        <source>The server answered with an error (HTTP status %1). It may be having problems: please try again later.</source>
        <translation>O servidor respondeu com um erro (status HTTP %1). Ele pode estar com problemas: tente novamente mais tarde.</translation>
    </message>
</context>
<context>
    <name>ThirdPartyLicensesDialog</name>
    <message>
        <source>Third-party licenses</source>
        <translation>Licenças de terceiros</translation>
    </message>
    <message>
        <source>About Qt</source>
        <translation>Sobre o Qt</translation>
    </message>
</context>
<context>
    <name>RepairController</name>
    <message>
        <source>Repair</source>
        <translation>Reparar</translation>
    </message>
    <message>
        <source>Repairing will attempt to resolve unexpected issues and reload the Ridivav Zeruvev. You&apos;ll have to sign in again after a hard repair. Running support sessions can be affected.</source>
        <translation>O reparo tentará resolver problemas inesperados e recarregará o Ridivav Zeruvev. Após um reparo completo, você precisará entrar novamente. Sessões de suporte em andamento podem ser afetadas.</translation>
    </message>
    <message>
        <source>Soft repair</source>
        <translation>Reparo leve</translation>
    </message>
    <message>
        <source>Hard repair</source>
        <translation>Reparo completo</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>NoticeBar</name>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>Close notice</source>
        <translation>Fechar aviso</translation>
    </message>
</context>
</TS>
