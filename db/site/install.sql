-- Master data and the neighbouring tables, server functions and seeds.
\ir helpers.sql
\ir fill.sql
\ir layout.sql
\ir products.sql
\ir parties.sql
\ir couriers.sql
\ir reference.sql
\ir stock.sql
\ir receiving.sql
\ir orders.sql
\ir labels.sql
\ir imports.sql
\ir foreignkeys.sql
\ir functions.sql
\ir seeds.sql
\ir settings.sql
\ir hunumbers.sql
