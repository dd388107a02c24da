-- The sites of the multi-site reports: this one and a second database on the same
-- server that scripts/run makes from the same install and demo. Both are reached
-- with the site role; its password is in the owner-only installation settings.
INSERT INTO SITES (SITENAME, SERVER, DATABASEPATH)
SELECT s.name, s.server, s.db
  FROM (VALUES ('Northgate', '127.0.0.1', 'zarn5'),
               ('Southbank', '127.0.0.1', 'zarn5_south')) AS s (name, server, db)
 WHERE NOT EXISTS (SELECT 1 FROM SITES t WHERE t.SITENAME = s.name);

\if :have_settings
INSERT INTO SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE, KEY_DESC)
SELECT 'SiteDatabaseUser', 'General', 'zarn5_site', 'Database user the multi-site reports read the sites with'
 WHERE NOT EXISTS (SELECT 1 FROM SYSTEMKEYS k WHERE k.KEY_NAME = 'SiteDatabaseUser')
ON CONFLICT DO NOTHING;
\endif
